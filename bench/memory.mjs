// Proportional memory (PSS) of the host and its WebKit processes while a hymn plays from the
// local library, against the minimal WebKitGTK program showing a static page. Medians of RUNS.
import { execFileSync, spawn } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, APP_BINARY, ROOT } from '../test/e2e/desktop/driver.mjs'
import { median, record, referencePage } from './rows.mjs'
import { totalPss as total, treePss } from './pss.mjs'

const runs = Number(process.env.RUNS ?? 3)
const sleep = ms => new Promise(r => setTimeout(r, ms))

async function ours() {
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
    await app.waitFor(() => {
      const a = document.querySelector('audio')
      return a && a.currentSrc.startsWith('blob:') && a.readyState >= 1
    }, { timeout: 60000 })
    await sleep(3000)
    const hostPid = Number(execFileSync('pgrep', ['-n', '-f', APP_BINARY], { encoding: 'utf8' }).trim())
    return treePss(hostPid)
  }
  finally {
    await app.stop()
    app.cleanup()
  }
}

async function reference() {
  const app = new Desktop()
  await app.startEnvironment()
  const page = referencePage(app.xdg.root)
  const child = spawn(join(ROOT, 'host/build/bench/minimal_webview'), [page, '--stay'], { env: app.env, stdio: ['ignore', 'pipe', 'ignore'] })
  try {
    await new Promise((resolve, reject) => {
      child.stdout.on('data', d => String(d).includes('loaded') && resolve())
      child.on('exit', code => reject(new Error(`reference exited ${code}`)))
    })
    await sleep(3000)
    return treePss(child.pid)
  }
  finally {
    child.kill('SIGTERM')
    await app.stop()
    app.cleanup()
  }
}

const mine = []
const refs = []
for (let i = 0; i < runs; i++) {
  refs.push(total(await reference()))
  mine.push(await ours())
}
const mib = kib => +(kib / 1024).toFixed(1)
const totals = mine.map(total)
const middle = mine[totals.indexOf(median(totals))]
const parts = Object.entries(middle).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${mib(v)}`).join(', ')
record({
  group: 'Start and memory (real window)', figure: 'PSS while a hymn plays, host + WebKit processes', unit: 'MiB',
  value: mib(median(totals)), runs, reference: 'minimal WebKitGTK program, static page', refValue: mib(median(refs)),
  note: parts,
})
