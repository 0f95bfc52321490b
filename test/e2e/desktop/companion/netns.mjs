// Network namespaces of a test's own, joined by veth pairs: a second and a third host on this
// machine. Named after the test's PID so runs side by side never meet; removed by `remove()`,
// also when the test fails. Only these namespaces' own addresses are ever used.
import { execFileSync } from 'node:child_process'

const ip = (...args) => execFileSync('ip', args, { stdio: ['ignore', 'pipe', 'pipe'], encoding: 'utf8' })

export class TestNetwork {
  constructor(tag = String(process.pid)) {
    this.tag = tag
    this.names = []
  }

  /** A namespace with its loopback up. */
  namespace(role) {
    const name = `orv-${role}-${this.tag}`
    ip('netns', 'add', name)
    this.names.push(name)
    ip('-n', name, 'link', 'set', 'lo', 'up')
    return name
  }

  /** A cable between two namespaces: `a` gets `addressA`, `b` gets `addressB` (CIDR). */
  link(a, addressA, b, addressB, id) {
    const ifA = `ov${id}a${this.tag}`.slice(0, 15)
    const ifB = `ov${id}b${this.tag}`.slice(0, 15)
    ip('link', 'add', ifA, 'netns', a, 'type', 'veth', 'peer', 'name', ifB, 'netns', b)
    ip('-n', a, 'addr', 'add', addressA, 'dev', ifA)
    ip('-n', b, 'addr', 'add', addressB, 'dev', ifB)
    ip('-n', a, 'link', 'set', ifA, 'up')
    ip('-n', b, 'link', 'set', ifB, 'up')
    return { ifA, ifB }
  }

  /** One more address on an interface of a namespace (a second phone on the same network). */
  addAddress(ns, dev, address) {
    ip('-n', ns, 'addr', 'add', address, 'dev', dev)
  }

  remove() {
    for (const name of this.names.reverse()) {
      try { ip('netns', 'delete', name) }
      catch { /* already gone */ }
    }
    this.names = []
  }
}

/** Runs `cmd` inside `ns`; resolves its stdout. */
export function inNamespace(ns, cmd, args, options = {}) {
  return execFileSync('ip', ['netns', 'exec', ns, cmd, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], ...options })
}
