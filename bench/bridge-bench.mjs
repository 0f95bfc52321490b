// Bridge figures in the real window: small-call round trip, a 5 MB track to a playable Blob as raw
// bytes vs the same bytes as a JSON array of numbers over the same transport, and the status scan
// of a full library. Prints one JSON line.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop } from '../test/e2e/desktop/driver.mjs'

const app = await new Desktop().start()
try {
  await app.waitFor(() => document.readyState === 'complete')
  // Library: 613 tracks in each rendition (small), plus one 5 MB track and its JSON-array twin.
  const lib = join(app.xdg.data, 'org.orvela.Zorvana', 'orvela')
  const five = Buffer.alloc(5 * 1024 * 1024)
  for (let i = 0; i < five.length; i++) five[i] = (i * 2654435761) >>> 24
  for (const r of ['cantado', 'instrumental', 'acapella']) {
    mkdirSync(join(lib, r), { recursive: true })
    for (let n = 1; n <= 613; n++) writeFileSync(join(lib, r, `${String(n).padStart(3, '0')}.mp3`), Buffer.alloc(64, n))
  }
  writeFileSync(join(lib, 'cantado', '900 - grande.mp3'), five)
  writeFileSync(join(lib, 'cantado', '901 - json.mp3'), JSON.stringify([...five]))

  const out = await app.run(async () => {
    const host = window.__ORVELA_HOST__
    const median = v => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)]
    const time = async (n, fn) => {
      const t = []
      for (let i = 0; i < n; i++) {
        const s = performance.now()
        await fn()
        t.push(performance.now() - s)
      }
      return median(t)
    }
    const small = await time(200, () => host.invoke('event:unlisten', { event: 'x', eventId: 0 }))
    const status = await time(30, () => host.invoke('get_audio_status'))
    const raw = await time(7, async () => {
      const bytes = await host.invoke('read_hymn_audio', { hymnType: 'cantado', filename: '900.mp3' })
      URL.revokeObjectURL(URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' })))
    })
    const json = await time(3, async () => {
      const text = await host.invoke('read_hymn_audio', { hymnType: 'cantado', filename: '901.mp3' })
      const bytes = new Uint8Array(JSON.parse(new TextDecoder().decode(text)))
      URL.revokeObjectURL(URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' })))
    })
    return { small_call_ms: small, status_1839_ms: status, track5mb_raw_ms: raw, track5mb_json_ms: json }
  })
  if (!out.ok) throw new Error(out.e)
  const v = out.v
  v.json_over_raw = +(v.track5mb_json_ms / v.track5mb_raw_ms).toFixed(1)
  console.log(JSON.stringify(v))
}
finally {
  await app.stop()
  app.cleanup()
}
