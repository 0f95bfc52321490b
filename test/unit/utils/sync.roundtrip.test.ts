// The sync tool's two files put back into a copy of the collection's sources and rebuilt
// with the catalogue build: they change that hymn and nothing else.
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import type { Hymn } from '../../../app/utils/catalogue'
import { parseSrt } from '../../../app/utils/srt'
import { buildWordList, sequenceJson, srtText } from '../../../app/utils/sync'
import { loadSources } from '../../../scripts/data/lib/catalogue.mjs'
import { rebuildWith } from '../../e2e/web/fixtures/sync/roundTrip'

const root = join(import.meta.dirname, '../../..')
// The sources themselves, not the built catalogue, which may be older than them.
const hymns = loadSources(join(root, 'data')).hymns as Hymn[]

const timesSung = (h: Hymn) => Math.max(...h.sequence.map(s => h.sequence.filter(o => o.verseContentId === s.verseContentId).length))
const chorusHymn = hymns.find(h => timesSung(h) >= 3)!

// Copies and builds the whole collection twice per case: slow on a busy machine.
describe('sync files back into the collection', { timeout: 60_000 }, () => {
  it('rebuild the hymn with the new part times and leave the others alone', () => {
    const words = buildWordList(chorusHymn)
    const marks = words.map((_, i) => 3210 + i * 333)
    const files = { srt: srtText(words, marks, 0), sequence: sequenceJson(words, marks) }
    const { errors, before, after, srt } = rebuildWith(root, chorusHymn.number, files)
    expect(errors).toEqual([])

    const changed = after!.hymns.filter((h, i) => JSON.stringify(h) !== JSON.stringify(before.hymns[i])).map(h => h.number)
    expect(changed).toEqual([chorusHymn.number])
    const record = after!.hymns.find(h => h.number === chorusHymn.number)!
    expect(record.sequence.map(s => ({ ...s, timestamp: 0 }))).toEqual(chorusHymn.sequence.map(s => ({ ...s, timestamp: 0 })))
    expect(record.sequence.map(s => s.timestamp)).toEqual(
      words.flatMap((w, i) => (w.isContentStart ? [marks[i]! / 1000] : [])))

    const cues = parseSrt(srt)
    expect(cues.map(c => c.text)).toEqual(buildWordList(record).map(w => w.text))
    expect(cues.map(c => Math.round(c.times.start * 1000))).toEqual(marks)
  })

  it('are refused by the build when a part was marked before the one sung ahead of it', () => {
    const words = buildWordList(chorusHymn)
    const marks = words.map((_, i) => 3210 + i * 333)
    const second = words.findIndex((w, i) => i > 0 && w.isContentStart)
    marks[second] = 1000
    const { errors, after } = rebuildWith(root, chorusHymn.number, { srt: srtText(words, marks, 0), sequence: sequenceJson(words, marks) })
    expect(after).toBeUndefined()
    expect(errors).toEqual([expect.stringMatching(new RegExp(`^hymn ${chorusHymn.number}: sequence step 2: timestamp 1 does not increase`))])
  })
})
