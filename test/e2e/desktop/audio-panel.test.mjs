// The offline audio panel in the real window: from an empty library through a partial and a
// failed import to a full one, the archive found in Descargas, and replacing the tracks.
// The test build answers the open-file dialog with ORVELA_TEST_OPEN_PATH; the test puts the
// archive of each step at that path.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { copyFileSync, mkdirSync, readdirSync, renameSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg } from './driver.mjs'
import { writePack } from '../../../scripts/e2e/pack-fixtures.mjs'
import { BUTTONS, DESCRIPTIONS, SELECTORS, TITLES, click, clickTwiceAtOnce, panel, panelWhen, recorded, startRecording } from './audio-panel-page.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-audio-panel'
const xdg = makeXdg()
const packs = join(xdg.root, 'packs')
const chosen = join(xdg.root, 'chosen.zip')
const library = xdg.library
let app

const choose = file => copyFileSync(join(packs, file), chosen)
const shot = name => app.screenshot(join(SHOTS, `${name}.png`))

before(async () => {
  mkdirSync(packs, { recursive: true })
  mkdirSync(SHOTS, { recursive: true })
  writePack(join(packs, 'full.zip'))
  writePack(join(packs, 'descargas.zip'), { tag: 'descargas' })
  writePack(join(packs, 'partial.zip'), { renditions: ['cantado', 'instrumental'] })
  writeFileSync(join(packs, 'broken.zip'), 'esto no es un ZIP\n')
  app = await new Desktop({ xdg, env: { ORVELA_TEST_OPEN_PATH: chosen } }).start()
  await app.waitFor(() => location.pathname.startsWith('/online') && !!document.querySelector('[data-testid=audio-banner]'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  app?.cleanup()
})

test('an empty library shows the missing case with download and file buttons', async () => {
  const state = await panelWhen(app, p => p.case !== null)
  assert.deepEqual(state, {
    case: 'missing',
    title: TITLES.missing,
    description: DESCRIPTIONS.missing,
    buttons: [BUTTONS.download, BUTTONS.file],
    progress: null,
    percent: null,
    error: null,
    ready: null,
  })
  await shot('1-missing')
})

test('a pack of 1,226 tracks leaves the library partial', async () => {
  choose('partial.zip')
  await click(app, SELECTORS.file)
  const state = await panelWhen(app, p => p.case === 'partial' && p.progress === null)
  assert.equal(state.title, TITLES.partial(1226))
  assert.equal(state.description, DESCRIPTIONS.partial)
  assert.deepEqual(state.buttons, [BUTTONS.download, BUTTONS.file])
  assert.equal(readdirSync(join(library, 'acapella')).length, 0)
  await shot('2-partial')
})

test('a failing import shows the host text and keeps the previous status', async () => {
  choose('broken.zip')
  await click(app, SELECTORS.file)
  const state = await panelWhen(app, p => p.error !== null && p.progress === null)
  assert.match(state.error, /^Archivo ZIP invalido: \S/)
  assert.equal(state.case, 'partial')
  assert.equal(state.title, TITLES.partial(1226))
  assert.deepEqual(state.buttons, [BUTTONS.download, BUTTONS.file])
  await shot('3-error')
})

test('importing the full pack through the dialog shows live progress and ends ready', async () => {
  // From now on every status reports the archive in Descargas.
  renameSync(join(packs, 'descargas.zip'), join(xdg.downloads, 'orvela-audios.zip'))
  choose('full.zip')
  await startRecording(app)
  await click(app, SELECTORS.file)
  // The import may be over before a poll sees it: the recording below is what counts.
  if ((await panel(app)).progress !== null) await shot('4-importing')

  const done = await panelWhen(app, p => p.ready !== null)
  assert.deepEqual(done, {
    case: null, title: null, description: null, buttons: [BUTTONS.replace],
    progress: null, percent: null, error: null, ready: 'Modo sin internet listo (1839 pistas locales)',
  })
  await shot('5-ready')

  await app.waitFor(() => window.__panelEvents.some(([stage]) => stage === 'done'))
  const { progress, events } = await recorded(app)
  assert.deepEqual(events.filter(([stage]) => stage === 'done'), [['done', 'Audios importados correctamente para uso sin internet.']])
  assert.deepEqual(progress[0].slice(0, 3), ['Iniciando...', null, 'indeterminate'], 'no percentage before the host reports a total')
  // The new status (with the archive in Descargas) may be drawn before the operation ends.
  for (const [, , , buttons] of progress) {
    assert.deepEqual(buttons.filter(b => !b.startsWith(BUTTONS.detected)), [`${BUTTONS.download} [disabled]`, `${BUTTONS.file} [disabled]`, BUTTONS.cancel], 'disabled while busy, but for the cancel')
    assert.ok(buttons.every(b => b === BUTTONS.cancel || b.endsWith('[disabled]')), JSON.stringify(buttons))
  }
  const extracting = progress.filter(([message]) => message.startsWith('Extrayendo'))
  assert.ok(extracting.length > 0, JSON.stringify(progress))
  for (const [, percent, bar] of extracting) {
    assert.match(percent, /^\d{1,3}%$/)
    assert.notEqual(bar, 'indeterminate')
  }
})

test('replacing from the archive in Descargas: two quick clicks make one import, the panel stays open', async () => {
  await click(app, SELECTORS.replace)
  const open = await panelWhen(app, p => p.case === 'ready')
  assert.equal(open.title, TITLES.ready)
  assert.equal(open.description, DESCRIPTIONS.ready)
  assert.deepEqual(open.buttons, [BUTTONS.detected, BUTTONS.download, BUTTONS.file, BUTTONS.close])
  await shot('6-replace')

  await startRecording(app)
  await clickTwiceAtOnce(app, SELECTORS.detected)
  await app.waitFor(() => window.__panelEvents.some(([stage]) => stage === 'done'), { timeout: 120_000 })
  const after = await panelWhen(app, p => p.progress === null)
  assert.equal(after.case, 'ready', 'a re-import that keeps the library ready leaves the panel open')
  assert.deepEqual(after.buttons, [BUTTONS.detected, BUTTONS.download, BUTTONS.file, BUTTONS.close])
  assert.equal(after.error, null)
  // A second call would have been refused as busy (an error line) or run a second import.
  const { events, progress } = await recorded(app)
  assert.ok(progress.length > 0)
  for (const [, , , buttons] of progress) {
    assert.deepEqual(buttons, [`${BUTTONS.detected} [disabled]`, `${BUTTONS.download} [disabled]`, `${BUTTONS.file} [disabled]`, BUTTONS.cancel], 'no " Cerrar " while busy, "Cancelar" instead')
  }
  assert.equal(events.filter(([stage]) => stage === 'done').length, 1)
  assert.equal(events.filter(([, message]) => message === 'Extrayendo pistas de audio...').length, 1)

  const track = await app.run(async () => {
    const bytes = await window.__ORVELA_HOST__.invoke('read_hymn_audio', { hymnType: 'acapella', filename: '1.mp3' })
    return new TextDecoder().decode(bytes)
  })
  assert.deepEqual(track, { ok: true, v: 'ID3 descargas acapella 1\n' }, 'the tracks come from the archive in Descargas')

  await click(app, SELECTORS.close)
  const closed = await panelWhen(app, p => p.ready !== null)
  assert.equal(closed.ready, 'Modo sin internet listo (1839 pistas locales)')
})

test('a new page load reads the library again before the page shows', async () => {
  await app.navigate('app://localhost/online/7')
  await app.waitFor(() => location.pathname === '/online/7')
  await app.navigate('app://localhost/online')
  const state = await panelWhen(app, p => p.ready !== null || p.case !== null)
  assert.equal(state.ready, 'Modo sin internet listo (1839 pistas locales)')
})
