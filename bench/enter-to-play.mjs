// Enter on the hymn list to the track playing, in the real window with a local library and a
// private sound server: a number is typed with real key presses, a person's pause, then Enter;
// timed from the Enter key the page saw to the first sound of the track at the sound server (its
// sink's monitor, recorded as it plays). The page's own view is in the note: its element's clock
// (the first frame that sees it playing, less its position) runs late while the page is drawn.
// Reference, in the same window and run, timed the same way: that element, its track loaded and
// paused at the start, from play() to its first sound (play() to "playing" is in the note).
import { execFileSync, spawn } from 'node:child_process'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT, makeXdg } from '../test/e2e/desktop/driver.mjs'
import { startSoundServer } from '../test/e2e/desktop/rehearsal-page.mjs'
import { hymnTrackFileName } from '../app/utils/catalogue.ts'
import { median, record } from './rows.mjs'

const runs = Number(process.env.RUNS_ENTER ?? 7)
const sleep = ms => new Promise(r => setTimeout(r, ms))
const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))

// A four-minute track, about the size of the real pack's longest ones (~3.8 MB).
const xdg = makeXdg()
const wav = join(xdg.root, 'track.wav')
const mp3 = join(xdg.root, 'track.mp3')
execFileSync('sox', ['-n', '-r', '44100', '-c', '2', wav, 'synth', '240', 'sine', '330', 'vol', '0.1'])
execFileSync('lame', ['--quiet', '-b', '128', wav, mp3])
const track = readFileSync(mp3)
const picked = hymns.filter(h => h.number >= 100).slice(0, runs)
const lib = join(xdg.data, 'org.orvela.Zorvana', 'orvela', 'cantado')
mkdirSync(lib, { recursive: true })
for (const h of picked) writeFileSync(join(lib, hymnTrackFileName(h, h.number)), track)

const sound = await startSoundServer(join(xdg.root, 'sound'))

// What reaches the sink: the wall-clock time of the first sample above a whisper since listen(),
// and the longest silence in the second of sound that follows it (a start that stutters).
const RATE = 44100
const WATCH_SAMPLES = RATE
const recorder = spawn('parec', ['--raw', '--format=s16le', `--rate=${RATE}`, '--channels=1', '--latency-msec=5', '-d', '@DEFAULT_MONITOR@'],
  { env: { ...process.env, PULSE_SERVER: sound.address }, stdio: ['ignore', 'pipe', 'ignore'] })
let heardAt = null
let listening = false
let watched = 0
let quietRun = 0
let longestQuiet = 0
recorder.stdout.on('data', (chunk) => {
  const arrived = Date.now()
  if (!listening) return
  for (let i = 0; i + 1 < chunk.length && watched < WATCH_SAMPLES; i += 2) {
    const loud = Math.abs(chunk.readInt16LE(i)) > 500
    if (heardAt === null) {
      if (loud) heardAt = arrived - (chunk.length - i) / 2 / RATE * 1000
      continue
    }
    watched++
    quietRun = loud ? 0 : quietRun + 1
    longestQuiet = Math.max(longestQuiet, quietRun)
  }
})
function listen() {
  heardAt = null
  watched = quietRun = longestQuiet = 0
  listening = true
}
/** The first sound's time (null when none came) and the longest silence after it, in ms. */
async function heard(timeout = 5000) {
  const end = Date.now() + timeout
  while (heardAt === null && Date.now() < end) await sleep(10)
  while (heardAt !== null && watched < WATCH_SAMPLES && Date.now() < end + 2000) await sleep(10)
  listening = false
  return { at: heardAt, gap: longestQuiet / RATE * 1000 }
}

const app = await new Desktop({ xdg, env: { PULSE_SERVER: sound.address } }).start()
const ours = []
// From the moment the page handled Enter's release, when the search bar opens the hymn.
const afterRelease = []
// The longest silence in the first second of each track's sound.
const gaps = []
const clockAt = []
const seenAt = []
const floor = []
const floorEvent = []
const failed = []
try {
  for (const hymn of picked) {
    await app.navigate('app://localhost/online')
    await app.waitFor(() => document.querySelectorAll('[role=list] > *').length >= 20 && !!document.querySelector('#searchHymn'), { timeout: 30000 })
    // The library status is read on load; give the page a moment, as a person would.
    await sleep(800)
    const armed = await app.run(() => {
      window.__enter = undefined
      window.__released = undefined
      window.__warns = []
      const warn = console.warn.bind(console)
      console.warn = (...a) => {
        window.__warns.push(a.map(String).join(' '))
        warn(...a)
      }
      // The digits come first: only Enter's own events are kept: its press, and the moment the page
      // handled its release, on which the search bar opens the hymn (WebDriver stamps both events
      // with the press's time).
      const onKey = (e) => {
        if (e.key !== 'Enter') return
        if (e.type === 'keydown') window.__enter ??= e.timeStamp
        else window.__released ??= performance.now()
      }
      document.addEventListener('keydown', onKey, { capture: true })
      document.addEventListener('keyup', onKey, { capture: true })
      return true
    })
    if (!armed.ok) throw new Error(armed.e)
    const element = await app.sessionRequest('POST', '/element', { using: 'css selector', value: '#searchHymn' })
    const id = Object.values(element)[0]
    await app.sessionRequest('POST', `/element/${id}/value`, { text: String(hymn.number) })
    await sleep(400)
    const sent = performance.timeOrigin + performance.now()
    listen()
    await app.sessionRequest('POST', `/element/${id}/value`, { text: '\uE007' })
    const out = await app.run(() => new Promise((resolve, reject) => {
      const t = setTimeout(() => {
        const el = document.querySelector('audio')
        reject(new Error(`no playback: ${location.pathname} ${el?.currentSrc} paused=${el?.paused} ready=${el?.readyState} ${document.querySelector('[role=alert]')?.textContent ?? ''} ${JSON.stringify(window.__warns)}`))
      }, 20000)
      const marks = {}
      const mark = (name, ok) => { if (ok && marks[name] === undefined) marks[name] = Math.round(performance.timeOrigin + performance.now()) }
      const check = () => {
        const el = document.querySelector('audio')
        mark('route', location.pathname !== '/online')
        mark('element', !!el)
        mark('blob', !!el?.currentSrc.startsWith('blob:'))
        mark('ready', (el?.readyState ?? 0) >= 3)
        window.__marks = marks
        if (el && !el.paused && el.readyState >= 3 && el.currentSrc.startsWith('blob:') && el.currentTime > 0) {
          clearTimeout(t)
          // Wall-clock times, to compare with the moment the test sent Enter.
          const seen = performance.timeOrigin + performance.now()
          resolve({ at: seen - el.currentTime * 1000, seen, enter: window.__enter === undefined ? null : performance.timeOrigin + window.__enter,
            released: window.__released === undefined ? null : performance.timeOrigin + window.__released })
        }
        else requestAnimationFrame(check)
      }
      check()
    }))
    if (!out.ok) {
      // Counted, not timed: the note says how often the local track did not play.
      failed.push(`${hymn.number}: ${out.e.slice(0, 160)}`)
      continue
    }
    // From the key event the page saw; from the moment Enter was sent when the page saw none.
    const base = out.v.enter ?? sent
    const { at: sounded, gap } = await heard()
    if (sounded === null) {
      failed.push(`${hymn.number}: nothing reached the sound server`)
      continue
    }
    ours.push(sounded - base)
    gaps.push(gap)
    if (out.v.released !== null) afterRelease.push(sounded - out.v.released)
    clockAt.push(out.v.at - base)
    seenAt.push(out.v.seen - base)
    if (process.env.DETAIL) {
      const m = await app.run(() => window.__marks)
      console.error(hymn.number, Object.entries(m.v).map(([k, v]) => `${k}+${Math.round(v - base)}`).join(' '),
        `heard+${Math.round(sounded - base)} clock+${Math.round(out.v.at - base)} seen+${Math.round(out.v.seen - base)}`)
    }

    // The floor: the same element with the track loaded, paused at the start, play() to "playing";
    // once the hymn page has taken the element over (the track may sound before it is drawn).
    await app.waitFor(() => location.pathname !== '/online' && !!document.querySelector('[data-testid=control-bar]'), { timeout: 20000 })
    await sleep(300)
    const rewound = await app.run(async () => {
      const el = document.querySelector('audio')
      el.pause()
      el.currentTime = 0
      await new Promise(resolve => (el.seeking ? el.addEventListener('seeked', resolve, { once: true }) : resolve()))
      return true
    })
    if (!rewound.ok) throw new Error(rewound.e)
    // The last of the track's sound leaves the sink first.
    await sleep(300)
    listen()
    const ref = await app.run(async () => {
      const el = document.querySelector('audio')
      const t0 = performance.now()
      await new Promise((resolve, reject) => {
        el.addEventListener('playing', resolve, { once: true })
        el.play().catch(reject)
      })
      return { at: performance.timeOrigin + t0, playing: performance.now() - t0 }
    })
    if (!ref.ok) throw new Error(ref.e)
    const { at: refHeard } = await heard()
    if (refHeard !== null) floor.push(refHeard - ref.v.at)
    floorEvent.push(ref.v.playing)
  }
}
finally {
  recorder.kill('SIGTERM')
  await app.stop()
  await sound.stop()
  app.cleanup()
}
record({
  group: 'Start and memory (real window)', figure: `Enter on the list to the local track playing (${(track.length / 1e6).toFixed(1)} MB)`, unit: 'ms',
  value: median(ours), runs: ours.length,
  reference: 'same element, track loaded: play() to its first sound', refValue: median(floor),
  note: `a number typed with real keys, 400 ms before Enter; from Enter's press to the first sound at the sound server; all runs: ${ours.map(v => v.toFixed(0)).join(', ')} ms;`
    + ` from the page's handling of its release (the hymn opens on key-up) median ${afterRelease.length ? median(afterRelease).toFixed(0) : '?'} ms;`
    + ` longest silence in the first second of sound: ${gaps.map(v => v.toFixed(0)).join(', ')} ms;`
    + ` the page's view: its element's clock started at median ${median(clockAt).toFixed(0)} ms, the first frame that saw it playing median ${median(seenAt).toFixed(0)} ms;`
    + ` reference play() to "playing" median ${median(floorEvent).toFixed(0)} ms`
    + (failed.length ? `; ${failed.length} of ${picked.length} did not play the local track (${failed.join(' | ')})` : ''),
})
