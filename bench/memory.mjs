// Proportional memory (PSS) of the host and its WebKit processes while a hymn plays from the
// local library. Prints one JSON line.
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, APP_BINARY, ROOT } from '../test/e2e/desktop/driver.mjs'

function pss(pid) {
  try {
    const m = /Pss:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
    return m ? Number(m[1]) : 0
  }
  catch { return 0 }
}

function tree(root) {
  const children = new Map()
  for (const p of readdirSync('/proc').filter(d => /^\d+$/.test(d))) {
    try {
      const ppid = Number(readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ')[1])
      if (!children.has(ppid)) children.set(ppid, [])
      children.get(ppid).push(Number(p))
    }
    catch { /* gone */ }
  }
  const out = []
  const walk = (p) => { out.push(p); for (const c of children.get(p) ?? []) walk(c) }
  walk(root)
  return out
}

const app = new Desktop()
await app.start()
try {
  const catalogue = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
  const hymn = catalogue.hymns[0]
  const lib = join(app.xdg.data, 'org.orvela.Zorvana', 'orvela')
  const wav = join(app.xdg.root, 'tone.wav')
  execFileSync('sox', ['-n', '-r', '22050', '-c', '1', wav, 'synth', '120', 'sine', '330'])
  for (const r of ['cantado', 'instrumental', 'acapella']) {
    mkdirSync(join(lib, r), { recursive: true })
    execFileSync('lame', ['--silent', '-b', '32', wav, join(lib, r, hymn.mp3Filename)])
  }
  await app.navigate(`app://localhost/online/${hymn.id}`)
  // The local track is loaded into the page; with no sound device it may not advance.
  await app.waitFor(() => { const a = document.querySelector('audio'); return a && a.currentSrc.startsWith('blob:') && a.readyState >= 1 }, { timeout: 60000 })
  await new Promise(r => setTimeout(r, 3000))
  const hostPid = Number(execFileSync('pgrep', ['-n', '-f', APP_BINARY], { encoding: 'utf8' }).trim())
  const pids = tree(hostPid)
  const byName = {}
  for (const p of pids) {
    const name = readFileSync(`/proc/${p}/comm`, 'utf8').trim()
    byName[name] = (byName[name] ?? 0) + pss(p)
  }
  const total = Object.values(byName).reduce((a, b) => a + b, 0)
  console.log(JSON.stringify({ pss_total_mib: +(total / 1024).toFixed(1), by_process_mib: Object.fromEntries(Object.entries(byName).map(([k, v]) => [k, +(v / 1024).toFixed(1)])) }))
}
finally {
  await app.stop()
  app.cleanup()
}
