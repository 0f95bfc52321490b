// A rehearsal as on Sunday, in the real window: the quick demo pack imported through the panel,
// tracks really playing into a private sound server, hymns opened from the search bar, and the
// lit word checked against the timing file at the audio element's own time.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readdirSync, rmSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg } from './driver.mjs'
import { click, panelWhen } from './audio-panel-page.mjs'
import { cuesBetween, openFromSearch, playerState, sampleStage, startSoundServer, timingFile } from './rehearsal-page.mjs'
import { buildDemo } from '../../../scripts/data/demo-pack.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-rehearsal'
const xdg = makeXdg()
let sound
let app

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  const demo = await buildDemo({ hymns: [219, 477], jobs: 2, out: join(xdg.root, 'demo'), zip: true, log: () => {} })
  sound = await startSoundServer(join(xdg.root, 'sound'))
  app = await new Desktop({ xdg, env: { ORVELA_TEST_OPEN_PATH: demo.zipFile, PULSE_SERVER: sound.address } }).start()
  await app.waitFor(() => location.pathname.startsWith('/online') && !!document.querySelector('[data-testid=audio-banner]'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  await sound?.stop()
  app?.cleanup()
})

/** The window's part of the screen (it opens at 1280×720 in the corner). */
async function shot(name) {
  const file = join(SHOTS, `${name}.png`)
  await app.screenshot(file)
  execFileSync('mogrify', ['-crop', '1280x720+0+0', '+repage', file])
}

async function framePeriod() {
  const out = await app.run(async () => {
    const stamps = []
    for (let i = 0; i < 31; i++) stamps.push(await new Promise(r => requestAnimationFrame(r)))
    const gaps = stamps.slice(1).map((t, i) => t - stamps[i]).sort((a, b) => a - b)
    return gaps[Math.floor(gaps.length / 2)] / 1000
  })
  assert.ok(out.ok, JSON.stringify(out))
  return out.v
}

async function waitForTime(seconds) {
  await app.waitFor((t) => {
    const el = document.querySelector('audio')
    return !!el && !el.paused && el.currentTime >= t
  }, {
    timeout: 90_000,
    args: [seconds],
    // What the element was doing tells a track that stopped from one that never got there.
    describe: () => {
      const a = document.querySelector('audio')
      return a && { path: location.pathname, paused: a.paused, ended: a.ended, seeking: a.seeking, time: a.currentTime, duration: a.duration,
        readyState: a.readyState, networkState: a.networkState, error: a.error?.code ?? null, src: a.querySelector('source')?.getAttribute('src') ?? '' }
    },
  })
}

/** Moves the track as the seek bar would, then waits for it to play on from there. */
async function seekTo(seconds) {
  const out = await app.run((t) => { document.querySelector('audio').currentTime = t }, seconds)
  assert.ok(out.ok, JSON.stringify(out))
  await waitForTime(seconds + 0.2)
}

/**
 * Every sample lit the word of the timing file at the element's time. The player read that time
 * earlier in the same frame, so any word from then on counts, and a frame either way at a
 * boundary.
 */
function checkSamples(samples, cues, frame) {
  const wrong = []
  for (const s of samples) {
    const allowed = cuesBetween(cues, s.t - s.sinceFrame - frame, s.t + frame).map(c => (c ? `${c.id}:${c.text}` : null))
    const shown = s.lit ? `${s.lit.id}:${s.lit.text}` : null
    if (!allowed.includes(shown) || !s.playing || s.pill) wrong.push({ ...s, allowed })
  }
  return wrong
}

test('the quick demo pack goes in through the panel', async () => {
  await click(app, '[data-testid=audio-import-file]')
  const state = await panelWhen(app, p => p.progress === null && p.case === 'partial')
  assert.equal(state.error, null)
})

test('hymn 219 (whole-second part starts) opened from the search bar lights the sung word', async () => {
  const cues = timingFile(219)
  await openFromSearch(app, '219')
  await app.waitFor(() => location.pathname === '/online/219', { timeout: 30_000 })
  await waitForTime(cues[0].times.start - 0.3)
  const frame = await framePeriod()
  const samples = await sampleStage(app, 30, 170)
  assert.deepEqual(checkSamples(samples, cues, frame), [])
  assert.ok(samples.filter(s => s.lit).length >= 25, JSON.stringify(samples))

  await seekTo(17)
  await shot('219-verse-2')
  const state = await playerState(app)
  assert.equal(state.duration, '00:54')
  assert.equal(state.pill, false)
  assert.ok(state.seekFill > 0.3, JSON.stringify(state))

  // At the window's opening size every control is on one row above the lyrics.
  const row = await app.run(() => {
    const boxes = [...document.querySelectorAll('[data-testid=control-bar] button')].map(b => b.getBoundingClientRect())
    const firstBottom = Math.min(...boxes.map(b => b.bottom))
    return { width: innerWidth, below: boxes.filter(b => b.top >= firstBottom).length, buttons: boxes.length }
  })
  assert.ok(row.ok, JSON.stringify(row))
  assert.deepEqual(row.v, { width: 1280, below: 0, buttons: row.v.buttons }, 'controls on a second row')
})

test('hymn 477 lights the right word of each refrain, sung three times', async () => {
  const cues = timingFile(477)
  await click(app, 'button[aria-label=Volver]')
  await app.waitFor(() => !!document.querySelector('#searchHymn'), { timeout: 30_000 })
  await openFromSearch(app, '477')
  await app.waitFor(() => location.pathname === '/online/477', { timeout: 30_000 })
  await waitForTime(1)
  const frame = await framePeriod()
  const samples = []
  for (const from of [32.5, 47.6, 75.9]) {
    await seekTo(from)
    samples.push(...await sampleStage(app, 12, 180))
  }
  assert.deepEqual(checkSamples(samples, cues, frame), [])
  // The same refrain words, told apart by their place in the song.
  const lit = new Set(samples.filter(s => s.lit).map(s => s.lit.id))
  assert.ok(lit.size >= 15, JSON.stringify([...lit]))
  await shot('477-refrain')
})

test('a local track missing offline keeps the position and offers the renditions that play', async () => {
  const instrumental = join(xdg.library, 'instrumental')
  rmSync(join(instrumental, readdirSync(instrumental).find(name => name.startsWith('219 '))))
  await click(app, 'button[aria-label=Volver]')
  await app.waitFor(() => !!document.querySelector('#searchHymn'), { timeout: 30_000 })
  await openFromSearch(app, '219')
  await app.waitFor(() => location.pathname === '/online/219', { timeout: 30_000 })
  await waitForTime(9)
  const press = xpath => app.click(xpath, 'xpath')
  await press(`//div[@role='group']//button[contains(., 'Instr.')]`)
  await app.waitFor(() => document.querySelector('[data-testid=audio-error-text]')?.textContent.includes('Disponibles'), { timeout: 30_000 })
  const failed = await playerState(app)
  const alert = await app.run(() => [...document.querySelectorAll('[role=alert] button')].map(b => b.textContent.trim()))
  assert.deepEqual(alert.v, ['Cambiar a Cantado', 'Cambiar a Acapella', 'Reintentar'])
  assert.equal((await app.run(() => document.querySelector('[data-testid=audio-error-text]').textContent.trim())).v,
    'No se pudo cargar la pista instrumental. Disponibles: Cantado y Acapella.')
  assert.equal(failed.playing, false)
  assert.match(failed.clock, /^00:(09|1\d)$/)
  await shot('219-instrumental-missing')

  await press(`//div[@role='alert']//button[contains(., 'Cambiar a Cantado')]`)
  // From where the song was: starting over would not reach 9 s this soon.
  await app.waitFor(() => {
    const el = document.querySelector('audio')
    return !el.paused && el.currentTime >= 9
  }, { timeout: 5000 })
  const resumed = await playerState(app)
  assert.equal(resumed.error, false)
  assert.ok(resumed.time >= 9 && resumed.time < 14, JSON.stringify(resumed))
})

test('the loading pill shows while the playing track\'s clock stands still, and only then', async () => {
  const clockMoves = () => app.waitFor(async () => {
    const el = document.querySelector('audio')
    const before = el.currentTime
    await new Promise(r => setTimeout(r, 300))
    return !el.paused && el.currentTime > before
  }, { timeout: 10_000 })
  const pill = () => [...document.querySelectorAll('[role=status]')].some(n => n.textContent.includes('Cargando audio'))
  await clockMoves()
  assert.equal((await playerState(app)).pill, false)
  sound.suspend(true)
  try {
    await app.waitFor(pill, { timeout: 5000 })
  }
  finally {
    sound.suspend(false)
  }
  await app.waitFor(() => !document.querySelector('[role=status]')?.textContent.includes('Cargando audio'), { timeout: 10_000 })
  await clockMoves()
})

test('a track whose clock stands still for seconds, data there, is loaded again and plays on from where it stood', async () => {
  const armed = await app.run(() => {
    window.__reloads = 0
    document.querySelector('audio').addEventListener('emptied', () => { window.__reloads++ })
    return document.querySelector('audio').currentTime
  })
  assert.ok(armed.ok, JSON.stringify(armed))
  sound.suspend(true)
  let stood
  try {
    stood = await app.waitFor(() => window.__reloads > 0 && document.querySelector('audio').readyState >= 3 && document.querySelector('audio').currentTime, { timeout: 15_000 })
  }
  finally {
    sound.suspend(false)
  }
  await waitForTime(stood + 0.5)
  const state = await playerState(app)
  assert.equal(state.error, false)
  assert.ok(state.time >= armed.v && state.time < stood + 10, JSON.stringify({ from: armed.v, stood, state }))
})

test('a hymn opened with no key or click behind it (a click made by the page itself) still plays its track', async () => {
  // A fresh page: its player has never sounded yet (once a key or click has started it, WebKit
  // lets it start again without one). Nothing typed, so nothing read ahead: the hymn page reads its
  // track itself and starts it once it has it, long after the click.
  await app.navigate('app://localhost/online')
  await app.waitFor(() => !!document.querySelector('a[href="/online/477"]'), { timeout: 30_000 })
  await app.run(() => setTimeout(() => document.querySelector('a[href="/online/477"]').click(), 500))
  await app.waitFor(() => {
    const el = document.querySelector('audio')
    return location.pathname === '/online/477' && !!el && !el.paused && el.currentTime > 0.5
  }, { timeout: 30_000 })
  assert.equal((await playerState(app)).error, false)
})
