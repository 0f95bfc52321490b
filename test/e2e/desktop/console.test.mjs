// The operator's console on a real two-monitor desktop, tracks really playing into a private sound
// server: an opened hymn waits in the preview while another is live, "Proyectar" sends it to the
// wall, the live hymn keeps playing through searching, previews and a clicker's stray Esc, its parts
// are a click away, the wall's keys work from the list, and the service ends on a black wall.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg, ROOT } from './driver.mjs'
import { startSoundServer } from './rehearsal-page.mjs'
import { KEY, wallPage, writeTonePack } from './wall-page.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-console'
const catalogue = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const hymnOf = id => catalogue.hymns.find(h => h.id === id)
/** The first printed line of step k of a hymn, as the wall sets it. */
const stepLine = (id, k) => {
  const h = hymnOf(id)
  const step = h.sequence[k]
  return h.verses.find(v => v.id === step.verseId).contents.find(c => c.id === step.verseContentId).content.split(/\r?\n/)[0].replace(/\s*\(\*\)/, '').trim()
}

const xdg = makeXdg()
let app
let sound
let page

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  sound = await startSoundServer(join(xdg.root, 'sound'))
  app = await new Desktop({ xdg, twoScreens: true, env: { PULSE_SERVER: sound.address } }).start()
  page = wallPage(app)
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=projection-toggle]'), { timeout: 60_000 })
  // Hymn 1 and hymn 3 sing for real (3's three parts all within its track), the rest are stubs.
  const zip = writeTonePack(xdg.root, { 1: [40, 440], 3: [28, 660] })
  const imported = await app.run(p => window.__ORVELA_HOST__.invoke('import_audio_zip', { zipPath: p }), zip)
  assert.ok(imported.ok && imported.v.ready, JSON.stringify(imported))
  await app.run(() => location.reload())
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=projection-toggle]'), { timeout: 60_000 })
  await page.click('[data-testid=list-header] [data-testid=projection-toggle]')
  await app.waitFor(() => !!document.querySelector('[data-testid=console]'))
  await page.wallShows(() => location.pathname === '/proyeccion' && !!document.querySelector('[data-testid=stage-screen]'), 'its page')
})

after(async () => {
  await app?.stop()
  await sound?.stop()
  app?.cleanup()
})

/** Streams the sound server is playing now (not held). */
function soundingStreams() {
  const out = execFileSync('pactl', ['list', 'sink-inputs'], { env: { ...process.env, PULSE_SERVER: sound.address }, encoding: 'utf8' })
  return (out.match(/Corked: no/g) ?? []).length
}

const previewShows = title => app.waitFor(t => document.querySelector('[data-testid=console-preview-item]')?.textContent.includes(t), { args: [title] })
const liveShows = title => app.waitFor(t => document.querySelector('[data-testid=console-live-item]')?.textContent.includes(t), { args: [title] })
async function playingFor(seconds) {
  return await app.waitFor((t) => {
    const a = document.querySelector('audio')
    return !!a && !a.paused && !a.muted && a.currentTime > t && { time: a.currentTime, src: a.querySelector('source')?.getAttribute('src') }
  }, {
    args: [seconds],
    timeout: 30_000,
    describe: () => {
      const a = document.querySelector('audio')
      return a && { paused: a.paused, muted: a.muted, ended: a.ended, time: a.currentTime, src: a.querySelector('source')?.getAttribute('src'), live: document.querySelector('[data-testid=console-live-item]')?.textContent }
    },
  })
}

test('an item opened while another is live waits in the preview; "Proyectar" sends it to the wall and starts its track', async () => {
  await page.search('1')
  await previewShows(hymnOf(1).title)
  assert.equal(await app.run(() => location.pathname).then(o => o.v), '/online', 'the list stays')
  assert.equal((await page.track())?.sounding ?? false, false, `opening is not going live: no sound ${JSON.stringify(await page.track())}`)
  assert.equal(await page.inProjection(page.wallText).then(o => o.v), 'black', 'nothing on the wall yet')

  await page.click('[data-testid=console-project]')
  await liveShows(hymnOf(1).title)
  const first = await playingFor(0.5)
  await page.wallShows(t => document.querySelector('[data-testid=title-card]')?.textContent.includes(t), 'hymn 1', 20_000, hymnOf(1).title)
  assert.ok(soundingStreams() >= 1, 'the sound server plays it')

  // Hymn 3 opened from the search: the preview has it, the wall and the sound stay with hymn 1.
  await page.search('3')
  await previewShows(hymnOf(3).title)
  const still = await playingFor(first.time + 1)
  assert.equal(still.src, first.src, 'the same track plays on')
  assert.match(await page.inProjection(page.wallText).then(o => o.v), /Su “ven” de amor|words /)
  await page.shootWall(join(SHOTS, 'pared-1-en-vivo.png'))
  await app.screenshot(join(SHOTS, 'consola-1-vista-previa.png'))

  // F5 is "Proyectar": hymn 3 takes the wall and its own track starts.
  await app.run(() => document.activeElement?.blur())
  await page.press(KEY.f5)
  await liveShows(hymnOf(3).title)
  await page.wallShows(t => document.querySelector('[data-testid=title-card]')?.textContent.includes(t), 'hymn 3', 20_000, hymnOf(3).title)
  const next = await playingFor(0.3)
  assert.notEqual(next.src, first.src, 'another track')
  assert.ok(next.time < 5, `from its start: ${next.time}`)
})

test('with a hymn live, searching, previewing another and Esc leave its track playing and the wall following it', async () => {
  const before = await playingFor(0.5)
  await page.search('gracia')
  await page.press(KEY.escape)
  await page.search('1')
  await previewShows(hymnOf(1).title)
  await app.run(() => document.activeElement?.blur())
  await page.press(KEY.escape, KEY.escape)
  // The track has gone on through all that, and reaches its first part on the wall by itself.
  const after = await playingFor(Math.max(before.time + 1, hymnOf(3).sequence[0].timestamp + 0.5))
  assert.equal(after.src, before.src)
  await page.wallShows(line => document.querySelector('[data-testid=lyric-block]')?.textContent.includes(line), 'the first part', 20_000, stepLine(3, 0))
  assert.equal(await app.run(() => location.pathname).then(o => o.v), '/online')
  assert.ok(soundingStreams() >= 1)
})

test('clicking the third part of the live item seeks there and the wall shows it', async () => {
  await page.click('[data-testid=console-live] [data-step="2"]')
  const third = hymnOf(3).sequence[2].timestamp
  const at = await app.waitFor((t) => {
    const a = document.querySelector('audio')
    return !!a && !a.paused && a.currentTime >= t && a.currentTime < t + 3 && a.currentTime
  }, { args: [third] })
  assert.ok(at >= third, String(at))
  await page.wallShows(line => document.querySelector('[data-testid=lyric-block]')?.textContent.includes(line), 'the third part', 20_000, stepLine(3, 2))
  await app.waitFor(() => document.querySelector('[data-testid=console-live] [aria-current=step]')?.dataset.step === '2')
  await page.shootWall(join(SHOTS, 'pared-2-tercera-parte.png'))
})

test('"Hechos 22:2" then Enter puts that passage in the preview, never hymn 222 its digits spell', async () => {
  await page.search('Hechos 22:2')
  await previewShows('RV1909 · Hechos 22:2')
  await app.waitFor(() => document.querySelector('[data-testid=results] a')?.getAttribute('href') === '/online/245')
  assert.ok(!(await app.run(() => document.querySelector('[data-testid=console-preview-item]').textContent).then(o => o.v)).includes(hymnOf(222).title))
})

test('"b" on the list blacks the wall and brings it back; after the last planned hymn the wall is black', async () => {
  await app.run(() => document.activeElement?.blur())
  await page.press('b')
  await page.wallShows(() => !!document.querySelector('[data-testid=stage-black]'), 'black')
  await app.waitFor(() => document.querySelector('[data-testid=screen-black]')?.getAttribute('aria-pressed') === 'true')
  await page.press('b')
  await page.wallShows(() => !document.querySelector('[data-testid=stage-black]'), 'the words again')

  // Hymn 3, live, becomes the plan's only (so last) hymn; when its track ends the service is over.
  await page.search('3')
  await app.waitFor(() => !!document.querySelector('[data-testid=results] a[href="/online/3"]'))
  await app.run(() => document.querySelector('[data-testid=results] li:has(a[href="/online/3"]) [data-testid=plan-toggle]').click())
  await app.waitFor(() => JSON.parse(localStorage.getItem('orvela-culto-v2') ?? '{"entries":[]}').entries.length === 1)
  await app.waitFor(() => document.querySelector('[data-testid=console-live-item]')?.textContent.includes('Nada en vivo'), { timeout: 40_000 })
  await page.wallShows(() => !!document.querySelector('[data-testid=stage-black]'), 'black after the service')
  await page.shootWall(join(SHOTS, 'pared-3-fin-del-culto.png'))

  // Closed and opened again, the projection never brings the finished hymn back.
  await page.click('[data-testid=console] [data-testid=projection-toggle]')
  await app.waitFor(() => !document.querySelector('[data-testid=console]'))
  await page.click('[data-testid=list-header] [data-testid=projection-toggle]')
  await app.waitFor(() => !!document.querySelector('[data-testid=console]'))
  await page.wallShows(() => !!document.querySelector('[data-testid=stage-black]'), 'black on reopening')
})
