// Bridge figures in the real window: a 5 MB track to a playable Blob as raw bytes vs the same
// bytes as a JSON array of numbers over the same transport, and the status scan of a full
// library vs the smallest bridge call.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop } from '../test/e2e/desktop/driver.mjs'
import { median, record } from './rows.mjs'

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
    // Figure and reference alternate, so that both see the same machine. The page clock is
    // coarse (whole milliseconds), so each sample is the mean of a batch of calls.
    const pair = async (n, batch, fig, ref) => {
      const a = []
      const b = []
      const time = async (fn, into) => {
        const s = performance.now()
        for (let i = 0; i < batch; i++) await fn()
        into.push((performance.now() - s) / batch)
      }
      for (let i = 0; i < n; i++) {
        await time(fig, a)
        await time(ref, b)
      }
      return [a, b]
    }
    const status = await pair(15, 10, () => host.invoke('get_audio_status'),
      () => host.invoke('event:unlisten', { event: 'x', eventId: 0 }))
    const track = await pair(7, 1, async () => {
      const bytes = await host.invoke('read_hymn_audio', { hymnType: 'cantado', filename: '900.mp3' })
      URL.revokeObjectURL(URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' })))
    }, async () => {
      const text = await host.invoke('read_hymn_audio', { hymnType: 'cantado', filename: '901.mp3' })
      const bytes = new Uint8Array(JSON.parse(new TextDecoder().decode(text)))
      URL.revokeObjectURL(URL.createObjectURL(new Blob([bytes], { type: 'audio/mpeg' })))
    })
    return { status, track }
  })
  if (!out.ok) throw new Error(out.e)
  const { status, track } = out.v
  record({
    group: 'Bridge (real window)', figure: 'get_audio_status from the page, 1,839 tracks', unit: 'ms',
    value: median(status[0]), runs: status[0].length,
    reference: 'smallest bridge call, same page', refValue: median(status[1]),
    note: 'each run is the mean of 10 calls in a row: the page clock counts whole milliseconds',
  })
  record({
    group: 'Bridge (real window)', figure: 'read_hymn_audio 5 MB to an audio Blob, raw bytes', unit: 'ms',
    value: median(track[0]), runs: track[0].length,
    reference: 'same bytes as a JSON number array', refValue: median(track[1]),
  })
}
finally {
  await app.stop()
  app.cleanup()
}
