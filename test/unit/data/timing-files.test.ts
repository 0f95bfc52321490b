import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { assert, describe, expect, it } from 'vitest'
import { readSrt } from '../../../scripts/data/lib/srt.mjs'
import type { Hymn, HymnCatalogue } from '../../../app/utils/catalogue'

const root = join(import.meta.dirname, '../../..')
const { hymns } = JSON.parse(readFileSync(join(root, 'public/data/himnos.json'), 'utf8')) as HymnCatalogue
const IRREGULAR = [123, 404, 590]
const MARKER = 477

const srtText = (n: number) => readFileSync(join(root, 'public/srt', `${n}.srt`), 'utf8')

// Sung words of a hymn: the parts of its sequence by position, each split at line breaks and blanks.
function sungParts(hymn: Hymn) {
  return [...hymn.sequence].sort((a, b) => a.position - b.position).map((step) => {
    const part = hymn.verses.find(v => v.id === step.verseId)?.contents.find(c => c.id === step.verseContentId)
    const words = part ? part.content.split(/\r?\n/).flatMap((l: string) => l.trim().split(/\s+/).filter(Boolean)) : []
    return { step, words }
  })
}

const regular = hymns.filter(h => !IRREGULAR.includes(h.number))

// Whole-collection checks: generous time, as the machine may be busy.
describe('word timing files', { timeout: 60_000 }, () => {
  // Faults are collected and compared once: thousands of single assertions are slow.
  it('exist for every hymn, with CR LF line ends and well-formed cues', () => {
    const faults: string[] = []
    for (const h of hymns) {
      const text = srtText(h.number)
      if (/[^\r]\n|\r[^\n]/.test(text)) faults.push(`${h.number}.srt: a line end other than CR LF`)
      readSrt(text).forEach((c, i) => {
        if (c.index !== i + 1) faults.push(`${h.number}.srt: cue ${i + 1} numbered ${c.index}`)
        if (Number.isNaN(c.startMs) || Number.isNaN(c.endMs)) faults.push(`${h.number}.srt: cue ${i + 1} has a bad time line`)
      })
    }
    expect(faults).toEqual([])
  })

  it('follow the sung word list of their hymn', () => {
    const faults: string[] = []
    for (const h of regular) {
      const expected = sungParts(h).flatMap(p => p.words).filter((w: string) => h.number !== MARKER || w !== '(*)')
      const found = readSrt(srtText(h.number)).map(c => c.text)
      if (JSON.stringify(found) !== JSON.stringify(expected)) faults.push(`${h.number}.srt differs from the word list`)
    }
    expect(faults).toEqual([])
  })

  it('start each part 20 ms after its sequence step', () => {
    const faults: string[] = []
    for (const h of regular) {
      const cues = readSrt(srtText(h.number))
      let at = 0
      for (const { step, words } of sungParts(h)) {
        const expected = Math.round(step.timestamp * 1000) + 20
        if (cues[at]?.startMs !== expected) faults.push(`hymn ${h.number} step ${step.position}: ${cues[at]?.startMs} ms, expected ${expected}`)
        at += words.filter((w: string) => h.number !== MARKER || w !== '(*)').length
      }
    }
    expect(faults).toEqual([])
  })

  it('let cues touch, pausing only before a new part', () => {
    const faults: string[] = []
    for (const h of regular) {
      const cues = readSrt(srtText(h.number))
      const partStarts = new Set<number>()
      let at = 0
      for (const { words } of sungParts(h)) {
        partStarts.add(at)
        at += words.filter((w: string) => h.number !== MARKER || w !== '(*)').length
      }
      cues.forEach((c, i) => {
        const next = cues[i + 1]
        if (c.endMs < c.startMs) faults.push(`hymn ${h.number} cue ${i + 1} ends before it starts`)
        else if (next && (partStarts.has(i + 1) ? next.startMs < c.endMs : next.startMs !== c.endMs)) {
          faults.push(`hymn ${h.number} cue ${i + 1} ends at ${c.endMs}, next starts at ${next.startMs}`)
        }
      })
      if (cues.at(-1)!.endMs - cues.at(-1)!.startMs < 800) faults.push(`hymn ${h.number}: last cue shorter than 800 ms`)
    }
    expect(faults).toEqual([])
  })

  it('leave out the "(*)" marker that one hymn carries in its lyrics', () => {
    const hymn = hymns.find(h => h.number === MARKER)
    assert.exists(hymn, `hymn ${MARKER} is not in the catalogue`)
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
