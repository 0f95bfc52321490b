// The audio library in the real window, as a damaged or shared one can be: a file named like a
// track but larger than any recording, a track replaced by a link out of the library, and two
// copies of the program (each on a session bus of its own, so neither finds the other) importing
// into the same library at the same moment.
import { test, after } from 'node:test'
import assert from 'node:assert/strict'
import { closeSync, mkdirSync, openSync, readdirSync, readFileSync, symlinkSync, writeFileSync, ftruncateSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT, makeXdg } from './driver.mjs'
import { openFromSearch } from './rehearsal-page.mjs'
import { writePack } from '../../../scripts/e2e/pack-fixtures.mjs'
import { hymnTrackFileName } from '../../../app/utils/catalogue.ts'

const MIB = 1024 * 1024
const BUSY = 'Ya hay una descarga o importacion de audios en curso.'
const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const trackOf = id => hymnTrackFileName(hymns.find(h => h.id === id), id)
const opened = []

after(async () => {
  for (const app of opened) await app.stop()
  for (const app of opened) app.cleanup()
})

const host = (app, command, args) => app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), command, args)

test('an oversized track and a linked one are not counted, and reading them answers at once with a reason', async () => {
  const xdg = makeXdg()
  const cantado = join(xdg.library, 'cantado')
  mkdirSync(cantado, { recursive: true })
  writeFileSync(join(cantado, trackOf(1)), 'ID3 uno')
  // 1.5 GB that take no room on the disk.
  const big = openSync(join(cantado, trackOf(219)), 'w')
  ftruncateSync(big, 1536 * MIB)
  closeSync(big)
  writeFileSync(join(xdg.root, 'secreto.txt'), 'root:x:0:0')
  symlinkSync(join(xdg.root, 'secreto.txt'), join(cantado, trackOf(477)))

  const app = await Desktop.open({ xdg })
  opened.push(app)
  const status = await host(app, 'get_audio_status', {})
  assert.ok(status.ok, JSON.stringify(status))
  assert.equal(status.v.cantadoCount, 1, 'only the real track counts')
  assert.equal(status.v.installedBytes, 7)

  const tooBig = await host(app, 'read_hymn_audio', { hymnType: 'cantado', filename: trackOf(219) })
  assert.deepEqual(tooBig, { ok: false, e: `La pista ${join(cantado, trackOf(219))} es demasiado grande para ser una pista de himno (1,5 GB; como máximo 100 MB).` })
  const linked = await host(app, 'read_hymn_audio', { hymnType: 'cantado', filename: trackOf(477) })
  assert.deepEqual(linked, { ok: false, e: `Archivo no encontrado: ${join(cantado, trackOf(477))}` })

  // The hymn page of the oversized track stays answering and ends with a message.
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
  await openFromSearch(app, '219')
  await app.waitFor(() => location.pathname === '/online/219' && !!document.querySelector('[role=alert]'), { timeout: 60_000 })
})

test('two copies importing into one library at once: one installs, the other is refused, the library is whole', async () => {
  const first = makeXdg()
  // The second copy has folders of its own but the first one's data (and so its library).
  const second = { ...makeXdg(), data: first.data, library: first.library }
  const zip = writePack(join(first.root, 'orvela-audios.zip'), { tag: 'dos-copias' })
  const apps = await Promise.all([Desktop.open({ xdg: first }), Desktop.open({ xdg: second })])
  opened.push(...apps)
  // Both asked in the same moment.
  const answers = await Promise.all(apps.map(app => host(app, 'import_audio_zip', { zipPath: zip })))
  for (const a of answers) assert.ok(a.ok || a.e === BUSY, JSON.stringify(a))
  assert.ok(answers.some(a => a.ok), 'one of them installs')

  const status = await host(apps[0], 'get_audio_status', {})
  assert.equal(status.v.totalCount, 1839)
  const left = readdirSync(first.library).filter(name => !['cantado', 'instrumental', 'acapella'].includes(name))
  assert.deepEqual(left, [], 'no temporary file stays')
})
