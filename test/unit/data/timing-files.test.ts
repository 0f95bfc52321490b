import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { readSrt } from '../../../scripts/data/lib/srt.mjs'

const root = join(import.meta.dirname, '../../..')
const { hymns } = JSON.parse(readFileSync(join(root, 'public/data/himnos.json'), 'utf8'))
const IRREGULAR = [123, 404, 590]
const MARKER = 477

const srtText = (n: number) => readFileSync(join(root, 'public/srt', `${n}.srt`), 'utf8')

// Sung words of a hymn: the parts of its sequence by position, each split at line breaks and blanks.
function sungParts(hymn: any) {
  return [...hymn.sequence].sort((a, b) => a.position - b.position).map((step) => {
    const part = hymn.verses.find((v: any) => v.id === step.verseId)?.contents.find((c: any) => c.id === step.verseContentId)
    const words = part ? part.content.split(/\r?\n/).flatMap((l: string) => l.trim().split(/\s+/).filter(Boolean)) : []
    return { step, words }
  })
}

const regular = hymns.filter((h: any) => !IRREGULAR.includes(h.number))

describe('word timing files', () => {
  it('exist for every hymn, with CR LF line ends and well-formed cues', () => {
    for (const h of hymns) {
      const text = srtText(h.number)
      expect(text.replace(/\r\n/g, ''), `${h.number}.srt`).not.toMatch(/[\r\n]/)
      const cues = readSrt(text)
      expect(cues.map(c => c.index), `${h.number}.srt`).toEqual(cues.map((_, i) => i + 1))
      for (const c of cues) {
        expect(`${c.start} ${c.end}`, `${h.number}.srt cue ${c.index}`).toMatch(/^\d{2,}:\d{2}:\d{2},\d{3} \d{2,}:\d{2}:\d{2},\d{3}$/)
      }
    }
  })

  it('follow the sung word list of their hymn', () => {
    for (const h of regular) {
      const expected = sungParts(h).flatMap(p => p.words).filter((w: string) => h.number !== MARKER || w !== '(*)')
      expect(readSrt(srtText(h.number)).map(c => c.text), `${h.number}.srt`).toEqual(expected)
    }
  })

  it('start each part 20 ms after its sequence step', () => {
    for (const h of regular) {
      const cues = readSrt(srtText(h.number))
      let at = 0
      for (const { step, words } of sungParts(h)) {
        const spoken = words.filter((w: string) => h.number !== MARKER || w !== '(*)')
        expect(cues[at].startMs, `hymn ${h.number} step ${step.position}`).toBe(Math.round(step.timestamp * 1000) + 20)
        at += spoken.length
      }
    }
  })

  it('let cues touch, pausing only before a new part', () => {
    for (const h of regular) {
      const cues = readSrt(srtText(h.number))
      const partStarts = new Set<number>()
      let at = 0
      for (const { words } of sungParts(h)) {
        partStarts.add(at)
        at += words.filter((w: string) => h.number !== MARKER || w !== '(*)').length
      }
      cues.forEach((c, i) => {
        expect(c.endMs, `hymn ${h.number} cue ${i + 1}`).toBeGreaterThanOrEqual(c.startMs)
        const next = cues[i + 1]
        if (!next) return
        if (partStarts.has(i + 1)) expect(next.startMs).toBeGreaterThanOrEqual(c.endMs)
        else expect(next.startMs, `hymn ${h.number} cue ${i + 1}`).toBe(c.endMs)
      })
      expect(cues.at(-1)!.endMs - cues.at(-1)!.startMs).toBeGreaterThanOrEqual(800)
    }
  })

  it('leave out the "(*)" marker that one hymn carries in its lyrics', () => {
    const hymn = hymns.find((h: any) => h.number === MARKER)
    expect(JSON.stringify(hymn.verses)).toContain(' (*)')
    expect(srtText(MARKER)).not.toContain('(*)')
  })

  it('include three irregular files that readers still get through', () => {
    const files = IRREGULAR.map(n => ({ n, text: srtText(n), cues: readSrt(srtText(n)) }))
    for (const { n, text, cues } of files) {
      expect(text.startsWith('\uFEFF'), `${n}.srt`).toBe(true)
      expect(text.endsWith('\r\n\r\n'), `${n}.srt`).toBe(true)
      expect(cues[0].index).toBe(1)
      expect(cues.some(c => c.text.includes(' ')), `${n}.srt multi-word cue`).toBe(true)
    }
    const all = files.flatMap(f => f.cues.map((c, i) => ({ c, next: f.cues[i + 1] })))
    expect(all.some(({ c, next }) => next && next.startMs < c.endMs)).toBe(true)
    expect(all.some(({ c }) => c.endMs < c.startMs)).toBe(true)
    // A cue with two text lines: the reader keeps the second.
    expect(files.some(f => /\d --> [^\r]+\r\n[^\r\n]+\r\n[^\r\n]+\r\n\r\n/.test(f.text))).toBe(true)
  })

  it('read the same with LF line ends as with CR LF', () => {
    for (const n of [1, 219, 123]) {
      const text = srtText(n)
      expect(readSrt(text.replace(/\r\n/g, '\n'))).toEqual(readSrt(text))
    }
  })
})
