// Long tasks and hostile packs in the real window: a download from a server that never answers
// is cancelled and the next import works; an archive whose entries share their bytes writes
// nothing; a pack written with Windows separators installs.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:http'
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { writeZip } from '../../../scripts/e2e/pack-fixtures.mjs'
import { until } from './driver.mjs'
import { openWithPacks, tinyTrack } from './pack-window.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-hostile-tasks'

let app
let library
let packs
let server
let port
const requests = []

before(async () => {
  ({ app, library, packs } = await openWithPacks([1, 2, 3]))
  mkdirSync(SHOTS, { recursive: true })
  // Accepts every request and never sends a byte back.
  server = createServer((req) => { requests.push(`${req.method} ${req.url}`) })
  await new Promise((resolve, reject) => {
    server.once('error', reject)
    server.listen(0, '127.0.0.1', resolve)
  })
  port = server.address().port
})

after(async () => {
  await app?.stop()
  app?.cleanup()
  server?.closeAllConnections()
  server?.close()
})

const invoke = (command, args) => app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), command, args)

test('a download from a silent server is cancelled and the next import works', async () => {
  const url = `http://127.0.0.1:${port}/orvela-audios.zip`
  const started = await app.run((u) => {
    window.__download = { settled: false }
    window.__ORVELA_HOST__.invoke('download_audio_pack', { url: u })
      .then(v => ({ ok: true, v }), e => ({ ok: false, e: String(e) }))
      .then((r) => { window.__download = { settled: true, at: performance.now(), ...r } })
    return true
  }, url)
  assert.ok(started.ok, JSON.stringify(started))
  await until(() => requests.length > 0, 'the silent server is asked')
  assert.deepEqual(requests, ['GET /orvela-audios.zip'])

  const busy = await invoke('import_audio_zip', { zipPath: join(packs, 'good.zip') })
  assert.deepEqual(busy, { ok: false, e: 'Ya hay una descarga o importacion de audios en curso.' })

  const cancelled = await app.run(async () => {
    const t0 = performance.now()
    const answer = await window.__ORVELA_HOST__.invoke('cancel_audio_task')
    return { answer, t0 }
  })
  assert.ok(cancelled.ok, JSON.stringify(cancelled))
  assert.equal(cancelled.v.answer, null)
  const download = await app.waitFor(() => window.__download.settled && window.__download, { timeout: 5_000 })
  assert.deepEqual([download.ok, download.e], [false, 'Operación cancelada.'])
  console.log(`# cancelled download answered ${Math.round(download.at - cancelled.v.t0)} ms after the cancel`)
  const dataDir = join(app.xdg.data, 'org.orvela.Zorvana')
  assert.deepEqual(['orvela-audios.zip', 'orvela-audios.zip.part'].filter(f => existsSync(join(dataDir, f))), [])

  // A cancel with nothing running answers null too, and stops nothing later.
  assert.deepEqual(await invoke('cancel_audio_task'), { ok: true, v: null })
  const imported = await invoke('import_audio_zip', { zipPath: join(packs, 'good.zip') })
  assert.ok(imported.ok, JSON.stringify(imported))
  assert.equal(imported.v.cantadoCount, 3)
})

test('an archive whose entries share one local entry is refused and writes nothing', async () => {
  const before = readdirSync(library, { recursive: true }).sort()
  const path = join(packs, 'overlap.zip')
  writeZip(path, [1, 2, 3].map(n => ({ name: `cantado/10${n}.mp3`, data: Buffer.alloc(4096, 'm') })))
  // Every directory record after the first points at the first local entry.
  const zip = readFileSync(path)
  let record = zip.indexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]))
  for (let i = 0; record >= 0; i++) {
    if (i > 0) zip.writeUInt32LE(0, record + 42)
    record = zip.indexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]), record + 4)
  }
  writeFileSync(path, zip)

  const r = await invoke('import_audio_zip', { zipPath: path })
  assert.deepEqual(r, { ok: false, e: 'Archivo ZIP invalido: las entradas #0 y #1 se solapan' })
  assert.deepEqual(readdirSync(library, { recursive: true }).sort(), before)
  const status = await invoke('get_audio_status')
  assert.equal(status.v.cantadoCount, 3)
})

test('a pack written with backslash separators installs and its tracks are read', async () => {
  const path = join(packs, 'windows.zip')
  writeZip(path, [
    { ...tinyTrack('instrumental', 1, 'orvela-audios\\instrumental\\001.mp3'), utf8: false },
    { ...tinyTrack('acapella', 2, 'orvela-audios\\Acapella\\002.mp3'), utf8: false },
    { ...tinyTrack('acapella', 9, '..\\acapella\\009.mp3'), utf8: false },
  ])
  const r = await invoke('import_audio_zip', { zipPath: path })
  assert.ok(r.ok, JSON.stringify(r))
  assert.deepEqual([r.v.instrumentalCount, r.v.acapellaCount], [1, 1])
  assert.deepEqual(readdirSync(join(library, 'acapella')), ['002.mp3'])
  const read = await app.run(async () => new TextDecoder().decode(
    await window.__ORVELA_HOST__.invoke('read_hymn_audio', { hymnType: 'instrumental', filename: '1.mp3' })))
  assert.deepEqual(read, { ok: true, v: 'ID3 instrumental 1\n' })
  await app.screenshot(join(SHOTS, 'after-windows-pack.png'))
})
