// Proportional memory (PSS, KiB) of a process and everything it started, read from /proc.
import { readFileSync, readdirSync } from 'node:fs'

function pss(pid) {
  try {
    const m = /Pss:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
    return m ? Number(m[1]) : 0
  }
  catch { return 0 }
}

/** KiB by process name over `root` and all its descendants. */
export function treePss(root) {
  const children = new Map()
  for (const p of readdirSync('/proc').filter(d => /^\d+$/.test(d))) {
    try {
      const ppid = Number(readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ')[1])
      if (!children.has(ppid)) children.set(ppid, [])
      children.get(ppid).push(Number(p))
    }
    catch { /* gone */ }
  }
  const byName = {}
  const walk = (p) => {
    try {
      const name = readFileSync(`/proc/${p}/comm`, 'utf8').trim()
      byName[name] = (byName[name] ?? 0) + pss(p)
    }
    catch { /* gone */ }
    for (const c of children.get(p) ?? []) walk(c)
  }
  walk(root)
  return byName
}

/** KiB of a `treePss` result, all processes together. */
export const totalPss = byName => Object.values(byName).reduce((a, b) => a + b, 0)
