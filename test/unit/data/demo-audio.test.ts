import { execFileSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, assert, beforeAll, describe, expect, it } from 'vitest'
import { buildDemo, encodeMp3, RATE, RENDITIONS } from '../../../scripts/data/demo-pack.mjs'
import { readSrt } from '../../../scripts/data/lib/srt.mjs'
import type { Hymn, HymnCatalogue } from '../../../app/utils/catalogue'

const root = join(import.meta.dirname, '../../..')
const { hymns } = JSON.parse(readFileSync(join(root, 'public/data/himnos.json'), 'utf8')) as HymnCatalogue
const out = mkdtempSync(join(tmpdir(), 'orvela-demo-'))
afterAll(() => rmSync(out, { recursive: true, force: true }))

// Two short hymns (the fewest sung words, at least twenty) keep this test quick.
const wordCount = (h: Hymn) => readSrt(readFileSync(join(root, 'public/srt', `${h.number}.srt`), 'utf8')).length
const picked = hymns.filter(h => ![123, 404, 590, 477].includes(h.number))
  .map(h => ({ h, n: wordCount(h) })).filter(x => x.n >= 20).sort((a, b) => a.n - b.n).slice(0, 2).map(x => x.h)

function decode(mp3: string): Int16Array {
  const wav = join(out, 'decoded.wav')
  execFileSync('lame', ['--decode', '--silent', mp3, wav])
  const buf = readFileSync(wav)
  const at = buf.indexOf('data') + 8
  return new Int16Array(buf.buffer.slice(buf.byteOffset + at, buf.byteOffset + buf.length - ((buf.length - at) % 2)))
}

// Onsets: 5 ms frames louder than 3 % of the peak after at least 30 ms of quieter frames.
function onsetsMs(samples: Int16Array): number[] {
  const hop = Math.round(RATE / 200)
  const levels: number[] = []
  for (let i = 0; i < samples.length; i += hop) {
    let m = 0
    for (const sample of samples.subarray(i, i + hop)) m = Math.max(m, Math.abs(sample))
    levels.push(m)
  }
  const threshold = Math.max(...levels) * 0.03
  const found: number[] = []
  let quiet = 6
  levels.forEach((level, f) => {
    if (level > threshold) {
      if (quiet >= 6) found.push((f * hop * 1000) / RATE)
      quiet = 0
    }
    else quiet++
  })
  return found
}

describe('demo audio', () => {
  let decoderDelay = 0
  beforeAll(async () => {
    await buildDemo({ hymns: picked.map(h => h.number), out, zip: false, jobs: 2 })
    // The MP3 round trip shifts audio by a fixed amount: measure it on a tone placed at 1 s.
    const pcm = new Int16Array(RATE * 3)
    for (let i = RATE; i < RATE * 1.2; i++) pcm[i] = Math.round(12000 * Math.sin((2 * Math.PI * 330 * i) / RATE))
    const ref = join(out, 'reference.mp3')
    await encodeMp3(Buffer.from(pcm.buffer), ref)
    const [onset] = onsetsMs(decode(ref))
    assert.exists(onset, 'the reference tone was not heard')
    decoderDelay = onset - 1000
  }, 600_000)

  it('writes the three renditions under each hymn\'s file name', () => {
    for (const h of picked) {
      for (const r of RENDITIONS) expect(readFileSync(join(out, 'pack', r, h.mp3Filename)).subarray(0, 3).toString('latin1')).toMatch(/^(ID3|\xff[\xe0-\xff])/)
    }
  })

  it('speaks every word within 50 ms of its cue', () => {
    expect(Math.abs(decoderDelay)).toBeLessThan(60)
    for (const h of picked) {
      const cues = readSrt(readFileSync(join(root, 'public/srt', `${h.number}.srt`), 'utf8')).filter(c => /\p{L}/u.test(c.text))
      const heard = onsetsMs(decode(join(out, 'pack', 'acapella', h.mp3Filename))).map(t => t - decoderDelay)
      expect(heard.length).toBeGreaterThanOrEqual(cues.length)
      const misses = cues.map(c => ({ word: c.text, at: c.startMs, off: Math.min(...heard.map(t => Math.abs(t - c.startMs))) }))
        .filter(m => m.off > 50)
      expect(misses, `hymn ${h.number}`).toEqual([])
    }
  })
})
