// A killed web process in the real window: the time from the kill to the hymn page drawn again as
// it stood (its stage read from the screen, as WebDriver's session ends with the crash), beside a
// fresh start of the program to its first page in the same run (session to the list with 20
// cards, as the cold-start bench measures it). In alternation, medians of RUNS runs each.
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT } from '../test/e2e/desktop/driver.mjs'
import { programPid, webProcesses } from '../test/e2e/desktop/crash-page.mjs'
import { openFromSearch } from '../test/e2e/desktop/rehearsal-page.mjs'
import { hymnTrackFileName } from '../app/utils/catalogue.ts'
import { median, record } from './rows.mjs'

const runs = Number(process.env.RUNS ?? 5)
const sleep = ms => new Promise(r => setTimeout(r, ms))
const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const hymn = hymns.find(h => h.id === 219)
// The middle of the stage: the words of the part, away from the clock and the program's message.
const STAGE = { x: 240, y: 200, width: 800, height: 280 }
const POLL_MS = 25

async function freshStart() {
  const app = new Desktop()
  await app.startEnvironment()
  const t0 = performance.now()
  await app.openSession()
  await app.waitFor(() => location.pathname.startsWith('/online') && document.querySelectorAll('[role=list] > *').length >= 20, { interval: 20, timeout: 60000 })
  const ms = performance.now() - t0
  await app.stop()
  app.cleanup()
  return ms
}

/** The stage area of the screen as raw pixels (grabbed alone, so a look takes a few ms). */
function stage(display) {
  return execFileSync('import', ['-display', display, '-window', 'root', '-crop', `${STAGE.width}x${STAGE.height}+${STAGE.x}+${STAGE.y}`, '-depth', '8', 'rgb:-'])
}

/** Pixels that differ clearly between two grabs. */
function differing(a, b) {
  let n = 0
  for (let i = 0; i < a.length; i++) if (Math.abs(a[i] - b[i]) > 24) n++
  return n / 3
}

async function crashToRedraw() {
  const app = new Desktop()
  const dir = join(app.xdg.library, 'cantado')
  mkdirSync(dir, { recursive: true })
  const wav = join(app.xdg.root, 'tone.wav')
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', wav, 'synth', '60', 'sine', '440', 'vol', '0.1'])
  execFileSync('lame', ['--quiet', '-b', '128', wav, join(dir, hymnTrackFileName(hymn, hymn.number))])
  await app.start()
  await app.waitFor(() => location.pathname === '/online' && document.querySelectorAll('[role=list] > *').length >= 20, { timeout: 60000 })
  await openFromSearch(app, '219')
  await app.waitFor(() => (document.querySelector('audio')?.currentTime ?? 0) > 0, { timeout: 60000 })
  // Paused inside the second part: the page as it stands is the picture it must come back to.
  await app.run(() => {
    const el = document.querySelector('audio')
    el.currentTime = 20
    return new Promise(r => el.addEventListener('seeked', r, { once: true }))
  })
  await app.run(() => document.querySelector('[data-testid=play-toggle]').click())
  await app.waitFor(() => document.querySelector('audio').paused)
  await sleep(1000) // the resume point is kept twice a second
  const before = stage(app.display)
  const pid = programPid(app)
  const t0 = performance.now()
  for (const p of webProcesses(pid)) process.kill(p, 'SIGKILL')
  // First the page leaves (a new document loads), then it is drawn again as it stood.
  let left = false
  let ms = null
  while (performance.now() - t0 < 60000) {
    const now = stage(app.display)
    const off = differing(before, now)
    if (!left && off > STAGE.width * STAGE.height * 0.02) {
      left = true
      // DETAIL=1: when the stage first changed (the old picture gone).
      if (process.env.DETAIL) console.error(`left after ${Math.round(performance.now() - t0)} ms`)
    }
    else if (left && off < 200) {
      ms = performance.now() - t0
      break
    }
    await sleep(POLL_MS)
  }
  await app.stop()
  app.cleanup()
  if (ms === null) throw new Error('the page was not drawn again as it stood')
  if (process.env.DETAIL) console.error(`drawn again after ${Math.round(ms)} ms`)
  return ms
}

const fresh = []
const crash = []
for (let i = 0; i < runs; i++) {
  fresh.push(await freshStart())
  crash.push(await crashToRedraw())
}
record({
  group: 'Start and memory (real window)',
  figure: 'killed web process to the hymn page drawn again where it stood',
  unit: 'ms',
  value: median(crash),
  runs,
  reference: 'fresh start of the program to its list with 20 cards',
  refValue: median(fresh),
  note: `the page read from the screen every ${POLL_MS} ms (WebDriver ends with the crash): the new document, its track read again and seeked; the start watched through WebDriver`,
})
