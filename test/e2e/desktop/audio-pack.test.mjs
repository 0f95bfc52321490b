// The audio pack through the real window: import, download from a loopback release server, and a
// track read from the library playing in the page's audio element.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { createHash } from 'node:crypto'
import { createReadStream, existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { join } from 'node:path'
import { Desktop } from './driver.mjs'

let app
let server
let zip

before(async () => {
  app = await Desktop.open()

  // A real one-second MP3 in all three renditions of hymns 1 and 7.
  const pack = join(app.xdg.root, 'pack')
  const wav = join(app.xdg.root, 'tone.wav')
  execFileSync('sox', ['-n', '-r', '22050', '-c', '1', wav, 'synth', '1', 'sine', '440'])
  for (const r of ['cantado', 'instrumental', 'acapella']) {
    mkdirSync(join(pack, r), { recursive: true })
    for (const name of ['001 - Primero.mp3', '007 - Septimo.mp3']) {
      execFileSync('lame', ['--silent', '-b', '32', wav, join(pack, r, name)])
    }
  }
  zip = join(app.xdg.root, 'orvela-audios.zip')
  execFileSync('zip', ['-q', '-r', zip, 'cantado', 'instrumental', 'acapella'], { cwd: pack })

  server = createServer((req, res) => {
    if (req.url !== '/latest/orvela-audios.zip') {
      res.writeHead(404).end()
      return
    }
    res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Length': statSync(zip).size })
    createReadStream(zip).pipe(res)
  })
  await new Promise(r => server.listen(0, '127.0.0.1', r))
})

after(async () => {
  server?.close()
  await app?.stop()
  app?.cleanup()
})

test('download from a loopback release server installs the pack and leaves no working file', async () => {
  const url = `http://127.0.0.1:${server.address().port}/latest/orvela-audios.zip`
  const out = await app.run(async (url) => {
    const host = window.__ORVELA_HOST__
    const stages = []
    const handler = host.transformCallback(e => stages.push([e.payload.stage, e.payload.message]))
    const eventId = await host.invoke('event:listen', { event: 'audio-pack://progress', handler })
    try {
      const status = await host.invoke('download_audio_pack', { url })
      // The last event may reach the page after the answer.
      while (stages.at(-1)?.[0] !== 'done') await new Promise(r => setTimeout(r, 20))
      return { status, stages }
    }
    finally {
      await host.invoke('event:unlisten', { event: 'audio-pack://progress', eventId })
    }
  }, url)
  assert.ok(out.ok, JSON.stringify(out))
  assert.equal(out.v.status.totalCount, 6)
  assert.deepEqual(out.v.stages[0], ['downloading', 'Conectando al servidor de descarga...'])
  assert.ok(out.v.stages.some(s => s[0] === 'extracting'))
  assert.deepEqual(out.v.stages.at(-1), ['done', 'Audios instalados para uso sin internet.'])
  const dataDir = join(app.xdg.data, 'org.orvela.Zorvana')
  assert.equal(existsSync(join(dataDir, 'orvela-audios.zip.part')), false)
  assert.equal(existsSync(join(dataDir, 'orvela-audios.zip')), false)

  const refused = await app.run(() => window.__ORVELA_HOST__.invoke('download_audio_pack', { url: 'http://example.org/orvela-audios.zip' }))
  assert.deepEqual(refused, { ok: false, e: 'URL de descarga no permitida (debe usar HTTPS).' })
})

test('a track read from the library decodes as an audio/mpeg Blob', async () => {
  const imported = await app.run(zipPath => window.__ORVELA_HOST__.invoke('import_audio_zip', { zipPath }), zip)
  assert.ok(imported.ok, JSON.stringify(imported))
  assert.equal(imported.v.totalCount, 6)

  const out = await app.run(async () => {
    const bytes = await window.__ORVELA_HOST__.invoke('read_hymn_audio', { hymnType: 'Acapella', filename: '7.mp3' })
    const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' }))
    // Decoded through the object URL by the web view's own media stack. An offline audio context
    // needs no sound device, which test machines do not have.
    const fetched = await (await fetch(url)).arrayBuffer()
    const decoded = await new OfflineAudioContext(1, 22050, 22050).decodeAudioData(fetched)
    const duration = decoded.duration
    URL.revokeObjectURL(url)
    return { isBytes: bytes instanceof Uint8Array, size: bytes.length, duration }
  })
  assert.ok(out.ok, JSON.stringify(out))
  assert.equal(out.v.isBytes, true)
  assert.ok(out.v.duration > 0.8 && out.v.duration < 1.3, `duration ${out.v.duration}`)

  const missing = await app.run(() => window.__ORVELA_HOST__.invoke('read_hymn_audio', { hymnType: 'cantado', filename: '../../Titulo.mp3' }))
  assert.equal(missing.ok, false)
  assert.equal(missing.e, `Archivo no encontrado: ${join(app.xdg.library, 'cantado', 'Titulo.mp3')}`)
})

test('a track larger than the host reads at once arrives whole, byte for byte, and so do its parts', async () => {
  // Not an MP3: the bytes only have to come back as they are on disk, in order.
  const big = Buffer.alloc(3 * 1024 * 1024 + 4099)
  for (let i = 0; i < big.length; i++) big[i] = (i * 2654435761) >>> 24
  writeFileSync(join(app.xdg.library, 'instrumental', '500 - Grande.mp3'), big)
  const out = await app.run(async () => {
    const host = window.__ORVELA_HOST__
    const args = { hymnType: 'instrumental', filename: '500.mp3' }
    const sha = async bytes => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)), b => b.toString(16).padStart(2, '0')).join('')
    const whole = await host.invoke('read_hymn_audio', args)
    // And in parts of 1 MiB, as the player reads a long track.
    const parts = []
    let size = 1
    for (let at = 0; at < size;) {
      const part = await host.readPart('read_hymn_audio', args, at, at + 1024 * 1024 - 1)
      parts.push(part.bytes)
      size = part.size
      at += part.bytes.length
    }
    const joined = await new Blob(parts).arrayBuffer()
    return { length: whole.length, sha: await sha(whole), parts: parts.map(p => p.length), size, inParts: await sha(joined) }
  })
  assert.ok(out.ok, JSON.stringify(out))
  const sha = createHash('sha256').update(big).digest('hex')
  assert.deepEqual(out.v, { length: big.length, sha, parts: [1048576, 1048576, 1048576, 4099], size: big.length, inParts: sha })
})
