// The network companion across network namespaces (as the desktop test sets them up): a press on
// the phone's remote → the frame that draws it on the wall, and a key on the operator's page →
// the frame that draws it on the stage display in the phone's browser, each beside the frame
// period of the window it lands in; and the memory the companion adds with three clients (a
// remote, a stage display, an overlay) against the program with it off.
//   PRESSES (default 80) per figure.
import { spawnSync } from 'node:child_process'
import { join, resolve } from 'node:path'
import { TestNetwork } from '../test/e2e/desktop/companion/netns.mjs'

const ROOT = resolve(import.meta.dirname, '..')
const net = new TestNetwork(`b${process.pid}`)
try {
  const host = net.namespace('h')
  const phone = net.namespace('p')
  net.link(host, '10.213.9.1/24', phone, '10.213.9.2/24', 'p')
  const run = spawnSync('ip', ['netns', 'exec', host, process.execPath, join(ROOT, 'bench/companion/inside.mjs')], {
    cwd: ROOT,
    stdio: ['ignore', 'inherit', 'inherit'],
    timeout: 600_000,
    env: { ...process.env, ORVELA_NS_PHONE: phone, ORVELA_HOST_IP: '10.213.9.1' },
  })
  if (run.status !== 0) throw new Error(`the companion bench failed (${run.signal ?? run.status})`)
}
finally {
  net.remove()
}
