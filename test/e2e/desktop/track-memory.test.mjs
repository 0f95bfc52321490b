// The local tracks in the real window: a library of two renditions written into place, a private
// sound server, a hymn opened from the search bar. Every object URL the page makes is counted.
// A file of 1.5 GB named like a track stands in the library too.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, truncateSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { APP_BINARY, Desktop, ROOT, makeXdg } from './driver.mjs'
import { treePss } from '../../../bench/pss.mjs'
import { startSoundServer } from './rehearsal-page.mjs'
import { hymnTrackFileName } from '../../../app/utils/catalogue.ts'

const SHOTS = '/work/notes/shots/play'
const xdg = makeXdg()
const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const [first, second, huge] = hymns.filter(h => h.number >= 100)
const HUGE_BYTES = 1.5 * 1024 ** 3
let sound
let app

/** A tone of `seconds` as an MP3, different in pitch for each rendition. */
function tone(seconds, hz) {
  const wav = join(xdg.root, `${hz}.wav`)
  const mp3 = join(xdg.root, `${hz}.mp3`)
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', wav, 'synth', String(seconds), 'sine', String(hz), 'vol', '0.1'])
  execFileSync('lame', ['--quiet', '-b', '128', wav, mp3])
  return readFileSync(mp3)
}

before(async () => {
  for (const [rendition, hz] of [['cantado', 330], ['instrumental', 440]]) {
    const dir = join(xdg.library, rendition)
    mkdirSync(dir, { recursive: true })
    const bytes = tone(60, hz)
    for (const h of [first, second]) writeFileSync(join(dir, hymnTrackFileName(h, h.number)), bytes)
  }
  // A real track's start, then holes up to 1.5 GB: it reads as fast as a real file of that size.
  const hugeFile = join(xdg.library, 'cantado', hymnTrackFileName(huge, huge.number))
  writeFileSync(hugeFile, tone(2, 550))
  truncateSync(hugeFile, HUGE_BYTES)
  sound = await startSoundServer(join(xdg.root, 'sound'))
  app = await new Desktop({ xdg, env: { PULSE_SERVER: sound.address } }).start()
  await app.waitFor(() => document.querySelectorAll('[role=list] > *').length >= 20 && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  await sound?.stop()
  app?.cleanup()
})

/** From here on the page counts the object URLs it makes and revokes (kept across client-side moves). */
async function countUrls() {
  const out = await app.run(() => {
    const made = []
    const revoked = new Set()
    window.__urls = { made, revoked }
    const create = URL.createObjectURL.bind(URL)
    const revoke = URL.revokeObjectURL.bind(URL)
    URL.createObjectURL = (blob) => {
      const url = create(blob)
      made.push(url)
      return url
    }
    URL.revokeObjectURL = (url) => {
      revoked.add(url)
      revoke(url)
    }
    return true
  })
  assert.ok(out.ok, JSON.stringify(out))
}

async function aliveUrls() {
  const out = await app.run(() => window.__urls.made.filter(url => !window.__urls.revoked.has(url)))
  assert.ok(out.ok, JSON.stringify(out))
  return out.v
}

async function typeNumber(text) {
  const element = await app.sessionRequest('POST', '/element', { using: 'css selector', value: '#searchHymn' })
  const id = Object.values(element)[0]
  await app.sessionRequest('POST', `/element/${id}/clear`, {})
  await app.sessionRequest('POST', `/element/${id}/value`, { text })
  return id
}

/** The element playing a blob address, with its clock past `t`. */
const playingPast = t => app.waitFor((t) => {
  const el = document.querySelector('audio')
  return !!el && !el.paused && el.currentSrc.startsWith('blob:') && el.currentTime > t && el.currentSrc
}, { timeout: 30_000, args: [t] })

test('a typed number\'s track waits ready in the element, sounds on Enter before the hymn page is drawn, and only the playing rendition stays in memory', async () => {
  await countUrls()
  // A first number, then another: the first one's track is let go.
  await typeNumber(String(first.number))
  const firstUrl = await app.waitFor(() => {
    const src = document.querySelector('audio source')?.getAttribute('src') ?? ''
    return src.startsWith('blob:') && src
  }, { timeout: 30_000 })
  const id = await typeNumber(String(second.number))
  // Ready: loaded and playing muted.
  const ready = await app.waitFor((firstUrl) => {
    const el = document.querySelector('audio')
    const src = el?.querySelector('source')?.getAttribute('src') ?? ''
    return src.startsWith('blob:') && src !== firstUrl && el.readyState >= 3 && !el.paused && el.muted && src
  }, { timeout: 30_000, args: [firstUrl] })
  // The first number's track is let go; the one ready is the only one alive (a load that failed on
  // a busy machine is tried again under a new address, and that first address is let go too).
  await app.waitFor((firstUrl, ready) => {
    const alive = window.__urls.made.filter(url => !window.__urls.revoked.has(url))
    return window.__urls.revoked.has(firstUrl) && alive.length === 1 && alive[0] === ready
  }, { timeout: 10_000, args: [firstUrl, ready] })
  assert.deepEqual(await aliveUrls(), [ready])
  assert.deepEqual((await app.run(() => window.__urls.revoked.values().next().value)).v, firstUrl)

  // Whether the track was playing at the moment the hymn page's control bar was drawn.
  const armed = await app.run(() => {
    window.__playingWhenDrawn = null
    const seen = new MutationObserver(() => {
      if (!document.querySelector('[data-testid=control-bar]')) return
      window.__playingWhenDrawn = !document.querySelector('audio').paused
      seen.disconnect()
    })
    seen.observe(document.body, { childList: true, subtree: true })
    return true
  })
  assert.ok(armed.ok)
  await app.sessionRequest('POST', `/element/${id}/value`, { text: '\uE007' })
  const playing = await playingPast(0.5)
  assert.equal(playing, ready, 'the track read ahead is the one that plays')
  assert.equal((await app.run(() => window.__playingWhenDrawn)).v, true)
  assert.equal((await app.run(() => document.querySelector('audio').muted)).v, false, 'it sounds')
  assert.deepEqual(await aliveUrls(), [ready])
  mkdirSync(SHOTS, { recursive: true })
  await app.screenshot(join(SHOTS, 'enter-plays.png'))

  // Another rendition: once it plays, the first one is gone from memory; and back again.
  await app.run(() => [...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Instr.').click())
  const instrumental = await app.waitFor(before => document.querySelector('audio').currentSrc !== before && !document.querySelector('audio').paused && document.querySelector('audio').currentSrc, { timeout: 30_000, args: [ready] })
  assert.deepEqual(await aliveUrls(), [instrumental])
  await app.run(() => [...document.querySelectorAll('button')].find(b => b.textContent.trim() === 'Cantado').click())
  const sung = await app.waitFor(before => document.querySelector('audio').currentSrc !== before && !document.querySelector('audio').paused && document.querySelector('audio').currentSrc, { timeout: 30_000, args: [instrumental] })
  assert.deepEqual(await aliveUrls(), [sung])

  // Back on the list nothing is kept, and the element is silent and empty.
  await app.back()
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 30_000 })
  await app.waitFor(() => window.__urls.made.every(url => window.__urls.revoked.has(url)) && document.querySelector('audio').paused && document.querySelectorAll('audio source').length === 0)
  assert.deepEqual(await aliveUrls(), [])
})

/** MiB of the program's web processes. */
function webProcessMiB() {
  const host = Number(execFileSync('pgrep', ['-n', '-f', APP_BINARY], { encoding: 'utf8' }).trim())
  return (treePss(host).WebKitWebProces ?? 0) / 1024
}

test('a file of 1.5 GB named like a track is refused after its first part: the page says why at once and stays light', async () => {
  await countUrls()
  const before = webProcessMiB()
  const id = await typeNumber(String(huge.number))
  await app.sessionRequest('POST', `/element/${id}/value`, { text: '\uE007' })
  await app.waitFor(n => location.pathname === `/online/${n}`, { timeout: 30_000, args: [huge.number] })
  // Without a local track, offline, the remote one fails too: the page says what was wrong with the library's.
  const said = await app.waitFor(() => document.querySelector('[data-testid=audio-error-text]')?.textContent.trim(), {
    timeout: 30_000,
    describe: () => document.querySelector('[data-testid=control-bar]')?.parentElement?.innerText,
  })
  assert.match(said, /^No se pudo cargar el audio\. .*demasiado grande.*1,5 GB/, said)
  // The page answers at once, and never held the file.
  const asked = Date.now()
  assert.deepEqual(await app.run(() => 1 + 1), { ok: true, v: 2 })
  assert.ok(Date.now() - asked < 2000, `the page took ${Date.now() - asked} ms to answer`)
  const grown = webProcessMiB() - before
  assert.ok(grown < 300, `the web process grew by ${grown.toFixed(0)} MiB`)
  assert.deepEqual(await aliveUrls(), [])
  await app.screenshot(join(SHOTS, 'huge-track.png'))
})
