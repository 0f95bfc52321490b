// A machine that cannot sound, in the real window: with no sound server the track plays
// silently, the words follow its clock and the operator is told; with the MP3 decoders ranked
// out of GStreamer nothing is loaded at all, the operator is told what to install, no rendition
// that cannot play is offered and the parts are stepped by hand.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT, makeXdg } from './driver.mjs'
import { openFromSearch, playerState, startSoundServer } from './rehearsal-page.mjs'
import { hymnTrackFileName } from '../../../app/utils/catalogue.ts'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-no-sound'
const NO_OUTPUT = 'No hay salida de sonido'
const NO_MP3 = 'Falta el decodificador de MP3: instale gstreamer1.0-plugins-good'
// Every MP3 decoder of Debian 12's GStreamer: libav's avdec_mp3float still decodes MP3 when
// only mpg123audiodec and avdec_mp3 are ranked out.
const NO_DECODERS = 'mpg123audiodec:0,avdec_mp3:0,avdec_mp3float:0'
const RIGHT = '\uE014'
const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const hymn = hymns.find(h => h.id === 219)
const apps = []
mkdirSync(SHOTS, { recursive: true })
const sounds = []

after(async () => {
  for (const app of apps) await app.stop()
  for (const sound of sounds) await sound.stop()
  for (const app of apps) app.cleanup()
})

/** The program with hymn 219's three renditions in its library, a 60 s tone each. */
async function start(env, { twoScreens = false } = {}) {
  const xdg = makeXdg()
  const wav = join(xdg.root, 'tone.wav')
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', wav, 'synth', '60', 'sine', '440', 'vol', '0.1'])
  for (const rendition of ['cantado', 'instrumental', 'acapella']) {
    mkdirSync(join(xdg.library, rendition), { recursive: true })
    execFileSync('lame', ['--quiet', '-b', '128', wav, join(xdg.library, rendition, hymnTrackFileName(hymn, hymn.number))])
  }
  const app = await Desktop.open({ xdg, env, twoScreens })
  apps.push(app)
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn')
    && document.querySelectorAll('[role=list] > *').length >= 20, { timeout: 60_000 })
  await openFromSearch(app, '219')
  await app.waitFor(() => location.pathname === '/online/219', { timeout: 30_000 })
  return app
}

const mediaNotice = app => app.waitFor(() => document.querySelector('[data-testid=media-notice]')?.textContent.trim(), { timeout: 30_000 })

test('no sound server: the track plays silently, the words follow its clock, and the operator is told (on the page and on the console) until one starts', async () => {
  // Where a sound server will listen, later.
  const later = join(makeXdg().root, 'sound')
  const app = await start({ PULSE_SERVER: `unix:${join(later, 'pulse.sock')}` }, { twoScreens: true })
  assert.equal(await mediaNotice(app), NO_OUTPUT)
  // Hymn 219's first part starts at 8 s: the stage gets there by the track's own clock.
  const lit = await app.waitFor(() => document.querySelector('[data-testid=stage-screen] .lyric-word--current')?.textContent.trim(), { timeout: 30_000 })
  assert.ok(lit)
  const state = await playerState(app)
  assert.ok(state.playing && state.time >= 8, JSON.stringify(state))
  assert.equal(state.pill, false, 'nothing waits for the track')
  await app.screenshot(join(SHOTS, 'no-output.png'))
  // With the projection open the operator works on the console, which says it too.
  const opened = await app.run(() => window.__ORVELA_HOST__.invoke('open_projection', { monitor: '' }))
  assert.ok(opened.ok && opened.v.open, JSON.stringify(opened))
  await app.waitFor(t => document.querySelector('[data-testid=console] [data-testid=media-notice]')?.textContent.trim() === t,
    { args: [NO_OUTPUT], timeout: 30_000 })
  await app.screenshot(join(SHOTS, 'no-output-console.png'))
  // The sound server comes up (a session starting late, a USB headset plugged in): the notice goes.
  sounds.push(await startSoundServer(later))
  await app.waitFor(() => !document.querySelector('[data-testid=media-notice]'), { timeout: 30_000 })
})

test('no MP3 decoder: nothing loads, the operator is told what to install, the parts are stepped by hand', async () => {
  const sound = await startSoundServer(join(makeXdg().root, 'sound'))
  sounds.push(sound)
  const app = await start({ PULSE_SERVER: sound.address, GST_PLUGIN_FEATURE_RANK: NO_DECODERS })
  assert.equal(await mediaNotice(app), NO_MP3)
  const page = await app.run(() => ({
    sources: document.querySelector('audio')?.querySelectorAll('source').length ?? 0,
    // A track would come as a Blob of the library's bytes or from the audio server (the silence
    // that warms the player up at start is a data: address).
    track: /^(blob|https?):/.test(document.querySelector('audio')?.currentSrc ?? ''),
    loading: [...document.querySelectorAll('[role=status]')].some(n => n.textContent.includes('Cargando audio')),
    offered: document.querySelector('[data-testid=audio-error-text]')?.textContent ?? null,
  }))
  assert.deepEqual(page.v, { sources: 0, track: false, loading: false, offered: null }, 'no track is loaded, none is offered')
  // The operator steps to the first part by hand, and the stage shows it.
  await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: RIGHT }, { type: 'keyUp', value: RIGHT }] }] })
  const words = await app.waitFor(() => document.querySelector('[data-testid=stage-screen]')?.textContent.replace(/\s+/g, ' ').trim(), { timeout: 10_000 })
  assert.match(words, /Junto a tu pecho/)
  await app.screenshot(join(SHOTS, 'no-decoder.png'))
  assert.equal((await app.run(() => !document.querySelector('audio')?.paused)).v, false, 'nothing plays')
})
