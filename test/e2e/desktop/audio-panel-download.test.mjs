// Downloading the audio pack through the panel in the real window, from a release server on
// loopback. The UI of this test build has `releasesBase` pointing at that server
// (scripts/e2e/release-build.mjs builds it once and then only when sources change).
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { existsSync, mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { writePack } from '../../../scripts/e2e/pack-fixtures.mjs'
import { buildReleaseHost } from '../../../scripts/e2e/release-build.mjs'
import { BUTTONS, SELECTORS, click, clickTwiceAtOnce, panelWhen, recorded, startRecording } from './audio-panel-page.mjs'

const RELEASE_PORT = 47123
const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-audio-panel'
const PIECE = 192 * 1024
let app
let server
let archive
const requests = []
// The server sends the first PAUSE_AT bytes slowly, then waits for the test to let it finish.
const PAUSE_AT = 8 * PIECE
let release
let firstBytes
const released = new Promise((resolve) => { release = resolve })

const sleep = ms => new Promise(r => setTimeout(r, ms))

async function serve(req, res) {
  requests.push(`${req.method} ${req.url}`)
  if (req.url !== '/orvela-audios.zip') {
    res.writeHead(404).end()
    return
  }
  res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Length': archive.length })
  if (firstBytes) {
    // The first request is the one cancelled: it gets a piece and then nothing more.
    res.write(archive.subarray(0, PIECE))
    firstBytes()
    firstBytes = undefined
    return
  }
  for (let at = 0; at < PAUSE_AT; at += PIECE) {
    res.write(archive.subarray(at, at + PIECE))
    await sleep(200) // above the host's 150 ms between progress events
  }
  await released
  res.end(archive.subarray(PAUSE_AT))
}

before(async () => {
  // The driver takes its executable from the environment when it is loaded.
  process.env.ORVELA_E2E_BINARY = buildReleaseHost(`http://127.0.0.1:${RELEASE_PORT}`, process.env.ORVELA_E2E_UI_DIR)
  const { Desktop, makeXdg } = await import('./driver.mjs')
  const xdg = makeXdg()
  mkdirSync(SHOTS, { recursive: true })
  // One large track makes the archive about 3.4 MB, so the progress reads in whole megabytes.
  archive = readFileSync(writePack(join(xdg.root, 'release.zip'), { padding: 3 * 1024 * 1024 }))
  server = createServer((req, res) => { serve(req, res).catch(() => res.destroy()) })
  await new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(RELEASE_PORT, '127.0.0.1', resolve)
  })
  app = await new Desktop({ xdg }).start()
  await app.waitFor(() => !!document.querySelector('[data-testid=audio-panel]'), { timeout: 60_000 })
})

after(async () => {
  release?.()
  await app?.stop()
  app?.cleanup()
  server?.close()
})

test('"Cancelar" stops a download that is receiving and leaves no working file', async () => {
  const receiving = new Promise((resolve) => { firstBytes = resolve })
  await click(app, '[data-testid=audio-download]')
  await receiving
  const running = await panelWhen(app, p => p.buttons.includes(BUTTONS.cancel), 30_000)
  assert.ok(running.buttons.includes(`${BUTTONS.download} [disabled]`), JSON.stringify(running.buttons))
  await app.screenshot(join(SHOTS, '6-cancel-offered.png'))

  await click(app, '[data-testid=audio-cancel]')
  const stopped = await panelWhen(app, p => p.error !== null, 10_000)
  assert.equal(stopped.error, 'Operación cancelada.')
  assert.deepEqual(stopped.buttons, [BUTTONS.download, BUTTONS.file])
  await app.screenshot(join(SHOTS, '6-cancelled.png'))
  const dataDir = join(app.xdg.data, 'org.orvela.Zorvana')
  assert.deepEqual(['orvela-audios.zip', 'orvela-audios.zip.part'].filter(f => existsSync(join(dataDir, f))), [])
})

test('the pack downloads from the release server with progress in MB and ends ready', async () => {
  requests.length = 0 // whatever the test before left
  await startRecording(app)
  await clickTwiceAtOnce(app, SELECTORS.download)

  const receiving = await panelWhen(app, p => /^Descargando audios: [12] MB \/ 3 MB$/.test(p.progress ?? ''), 60_000)
  assert.match(receiving.percent, /^\d{1,2}%$/)
  assert.ok(receiving.buttons.includes(`${BUTTONS.download} [disabled]`), JSON.stringify(receiving.buttons))
  await app.screenshot(join(SHOTS, '7-downloading.png'))
  release()

  const done = await panelWhen(app, p => p.ready !== null)
  assert.equal(done.ready, 'Modo sin internet listo (1839 pistas locales)')
  assert.equal(done.error, null)
  await app.waitFor(() => window.__panelEvents.some(([stage]) => stage === 'done'))

  assert.deepEqual(requests, ['GET /orvela-audios.zip'], 'one download for two clicks')
  const { progress, events } = await recorded(app)
  assert.deepEqual(events[0], ['downloading', 'Conectando al servidor de descarga...'])
  assert.deepEqual(events.at(-1), ['done', 'Audios instalados para uso sin internet.'])
  const shown = progress.map(([message]) => message)
  assert.ok(shown.includes('Descargando audios: 3 MB / 3 MB') || shown.some(m => m.startsWith('Extrayendo')), JSON.stringify(shown))
  const bar = progress.find(([message]) => message === 'Conectando al servidor de descarga...')
  if (bar) assert.deepEqual(bar.slice(1, 3), [null, 'indeterminate'], 'no percentage without a total')

  const dataDir = join(app.xdg.data, 'org.orvela.Zorvana')
  assert.deepEqual(['orvela-audios.zip', 'orvela-audios.zip.part'].filter(f => existsSync(join(dataDir, f))), [])
})
