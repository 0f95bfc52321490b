import { describe, expect, it } from 'vitest'
import type { Hymn, WordCue } from '../../../app/utils/catalogue'
import {
  alignCuesToLines,
  buildProportionalRows,
  currentItem,
  findCurrentCueIndex,
  lyricDensity,
  normalizeWord,
  partAt,
  stepItem,
  splitLyricLines,
  wordRows,
  type LyricWord,
} from '../../../app/utils/lyrics'
import { hymnStage } from '../../../app/utils/hymnItem'
import { cue, cuesFor, REFRAIN, sampleHymn, TRACK_SECONDS, VERSE_1, VERSE_3 } from './hymnFixture'

const hymn = sampleHymn()
const cues = cuesFor(hymn)

type Record = Pick<Hymn, 'sequence' | 'verses'>
// The engine reads the hymn as the stage does: through its item.
const itemAt = (record: Record, t: number) => currentItem(hymnStage(record), t, TRACK_SECONDS)
const stepOf = (record: Record, index: number) => stepItem(hymnStage(record), index, TRACK_SECONDS)
const lines = (text: string) => text.split(/\r?\n/).join('\n')

function rowsAt(t: number, record: Record = hymn, list: WordCue[] | null = cues) {
  return wordRows(itemAt(record, t), list, t)
}
const texts = (rows: LyricWord[][]) => rows.map(row => row.map(w => w.text))
const currentId = (rows: LyricWord[][]) => rows.flat().find(w => w.isCurrent)?.id
const pastIds = (rows: LyricWord[][]) => rows.flat().filter(w => w.isPast).map(w => w.id)

describe('normalizeWord', () => {
  it.each([
    ['¡Señor!', 'senor'],
    ['senor', 'senor'],
    ['Canción,', 'cancion'],
    ['«Aleluya»;', 'aleluya'],
    ['ÁNGELES', 'angeles'],
    ['(*)', ''],
  ])('%s → %s', (word, expected) => {
    expect(normalizeWord(word)).toBe(expected)
  })
})

describe('splitLyricLines', () => {
  it.each([
    ['CR LF', 'a b\r\nc', [['a', 'b'], ['c']]],
    ['LF', 'a b\nc', [['a', 'b'], ['c']]],
    ['blank lines and runs of spaces', '  a   b \r\n\r\n   \nc\t d', [['a', 'b'], ['c', 'd']]],
    ['empty text', '', []],
  ])('%s', (_name, text, expected) => {
    expect(splitLyricLines(text)).toEqual(expected)
  })
})

describe('partAt', () => {
  // Steps at 10.48, 20.48, 30.48, 40.48, 50.48, 60.48.
  it.each([
    [0, -1],
    [10.47, -1],
    [10.48, 0],
    [29.99, 1],
    [60.48, 5],
    [999, 5],
  ])('at %s s the part is %s', (t, part) => {
    expect(partAt(hymnStage(hymn).steps, t)).toBe(part)
  })
})

describe('currentItem', () => {
  it('has no step before the first timestamp (the introduction)', () => {
    expect(itemAt(hymn, 10.47)).toBeNull()
    expect(rowsAt(5)).toEqual([])
  })

  it.each([
    ['no sequence', { sequence: [], verses: hymn.verses }],
    ['missing verse', { sequence: [{ ...hymn.sequence[0]!, verseId: 999 }], verses: hymn.verses }],
  ])('has no step with %s', (_name, record) => {
    expect(itemAt(record, 30)).toBeNull()
  })

  it('shows an empty part when the content is missing', () => {
    const record = { sequence: [{ ...hymn.sequence[0]!, verseContentId: 999 }], verses: hymn.verses }
    expect(itemAt(record, 30)?.content).toBe('')
  })

  it.each([
    // t, step, label, start, end, hasNext, duration
    [10.48, 0, 'Estrofa 1', 10.48, 20.48, true, 10],
    [25, 1, 'Coro', 20.48, 30.48, true, 10],
    [60.48, 5, 'Coro', 60.48, TRACK_SECONDS, false, TRACK_SECONDS - 60.48],
  ])('at %s s picks step %s (%s)', (t, step, label, start, end, hasNext, duration) => {
    const item = itemAt(hymn, t)!
    expect(item.step).toBe(step)
    expect(item.part.label).toBe(label)
    expect(item.sequence).toEqual({ start, end, hasNext })
    expect(item.duration).toBeCloseTo(duration, 9)
  })
})

describe('wordRows with word timings', () => {
  it('shows the first part at exactly its timestamp with no word current yet', () => {
    const rows = rowsAt(10.48)
    expect(texts(rows)).toEqual([['Cantad', 'al', 'Señor'], ['con', 'gozo', 'y', 'canción']])
    expect(rows.flat().some(w => w.isCurrent || w.isPast)).toBe(false)
  })

  it('shows the first verse with the right word after seeking back from the third', () => {
    expect(itemAt(hymn, 52)?.part.label).toBe('Estrofa 3')
    const rows = rowsAt(12.2)
    expect(itemAt(hymn, 12.2)?.part.label).toBe('Estrofa 1')
    expect(currentId(rows)).toBe(3)
    expect(pastIds(rows)).toEqual([1, 2])
  })

  it.each([
    [21.5, [8, 9, 10, 11, 12], 9],
    [41.5, [21, 22, 23, 24, 25], 22],
    [61.5, [32, 33, 34, 35, 36], 33],
  ])('the refrain at %s s highlights the cues of its own span', (t, ids, current) => {
    const rows = rowsAt(t)
    expect(rows.flat().map(w => w.id)).toEqual(ids)
    expect(texts(rows)).toEqual([['¡Gloria,', 'gloria!'], ['aleluya', 'al', 'Rey']])
    expect(currentId(rows)).toBe(current)
  })

  it('gives one row for a part of one line', () => {
    const rows = rowsAt(52)
    expect(rows).toHaveLength(1)
    expect(rows[0]!.map(w => w.text)).toEqual(splitLyricLines(VERSE_3)[0])
  })

  it.each([
    ['an empty cue list', [] as WordCue[]],
    ['cues of other parts only', cues.filter(c => c.times.start < 20)],
  ])('falls back to the even spread with %s', (_name, list) => {
    const rows = rowsAt(25, hymn, list)
    // The refrain's 5 words over 10 s, 4.52 s in: word 2 is current.
    expect(rows.flat().map(w => w.id)).toEqual([0, 1, 2, 3, 4])
    expect(currentId(rows)).toBe(2)
  })

  it('falls back to the even spread without cues', () => {
    expect(currentId(rowsAt(25, hymn, null))).toBe(2)
  })

  const wholeSecondHymn = (first: number, second: number): Hymn => ({
    ...hymn,
    sequence: [
      { ...hymn.sequence[0]!, timestamp: first },
      { ...hymn.sequence[2]!, timestamp: second },
    ],
  })
  const looseCues = [cue(1, 19.6, 20.4, 'Cantad'), cue(2, 20.4, 21, 'al'), cue(3, 29.6, 30.2, 'Su')]

  it.each([
    ['whole seconds widen both ends', 20, 30, 21, [1, 2]],
    ['whole seconds: the next step owns a cue 0.4 s early', 20, 30, 31, [3]],
    ['fractional times keep the narrow tolerance', 20.3, 30.3, 21, [2, 3]],
  ])('%s', (_name, first, second, t, ids) => {
    const rows = rowsAt(t, wholeSecondHymn(first, second), looseCues)
    expect(rows.flat().map(w => w.id)).toEqual(ids)
  })
})

describe('wordRows between frames', () => {
  it('follows a change of cues or of the part text at the same time', () => {
    const t = 12.2
    expect(currentId(rowsAt(t))).toBe(3)
    const shifted = cues.map(c => ({ ...c, id: c.id + 100 }))
    expect(currentId(rowsAt(t, hymn, shifted))).toBe(103)
    const retexted: Hymn = {
      ...hymn,
      verses: hymn.verses.map(v => v.id === 41 ? { ...v, contents: [{ id: 401, content: 'Cantad al Señor con gozo y canción' }] } : v),
    }
    expect(rowsAt(t, retexted, shifted)).toHaveLength(1)
    expect(rowsAt(t, hymn, shifted)).toHaveLength(2)
  })
})

describe('findCurrentCueIndex', () => {
  const gap = [cue(1, 1, 1.5, 'a'), cue(2, 3, 3.5, 'b')]
  const sameStart = [cue(1, 1, 1.5, 'a'), cue(2, 1, 3, 'b'), cue(3, 5, 6, 'c')]
  it.each([
    ['before the first cue', gap, 0.5, -1],
    ['at a start', gap, 1, 0],
    ['in the gap the earlier word stays current', gap, 2.5, 0],
    ['after the last end', gap, 9, 1],
    ['same start: the first still running', sameStart, 1.2, 0],
    ['same start: the first one has ended', sameStart, 2, 1],
    ['same start: both ended', sameStart, 4, 1],
    ['unreadable times never match', [cue(1, Number.NaN, Number.NaN, 'x')], 3, -1],
  ])('%s', (_name, list, t, expected) => {
    expect(findCurrentCueIndex(list, t)).toBe(expected)
  })
})

describe('alignCuesToLines', () => {
  const words = (...texts: string[]) => texts.map((t, i) => cue(i + 1, i, i + 1, t))
  it.each([
    ['exact words split at the printed break', words('Cantad', 'al', 'Señor', 'con', 'gozo', 'y', 'canción'), VERSE_1, [0, 0, 0, 1, 1, 1, 1]],
    ['different spelling and punctuation', words('cantad', 'al', 'senor,', 'con', 'goso', 'y', 'cancion'), VERSE_1, [0, 0, 0, 1, 1, 1, 1]],
    ['a printed word without a cue', words('Cantad', 'Señor', 'con', 'gozo', 'y', 'canción'), VERSE_1, [0, 0, 1, 1, 1, 1]],
    ['an extra sung word takes the line before it', words('Cantad', 'al', 'Señor', 'oh', 'con', 'gozo', 'y', 'canción'), VERSE_1, [0, 0, 0, 0, 1, 1, 1, 1]],
    ['a cue holding two words takes the line of the first', words('Cantad', 'al Señor', 'con gozo', 'y', 'canción'), VERSE_1, [0, 0, 1, 1, 1]],
    ['an empty cue text', words('¡Gloria,', '', 'aleluya', 'al', 'Rey'), REFRAIN, [0, 0, 1, 1, 1]],
    ['one printed line', words('a', 'b', 'c'), 'a b c', [0, 0, 0]],
    ['no printed words', words('a', 'b'), '', [0, 0]],
  ])('%s', (_name, list, content, expected) => {
    expect(alignCuesToLines(list, content)).toEqual(expected)
  })
})

describe('buildProportionalRows', () => {
  const eight = 'uno dos tres cuatro\ncinco seis siete ocho'
  it.each([
    ['8 words, 4 s, 1.9 s in', 1.9, 4, 3, [0, 1, 2]],
    ['at the start', 0, 4, 0, []],
    ['unknown duration', 1, 0, undefined, []],
    ['negative duration', 1, -2, undefined, []],
    ['at the end every word is past', 4, 4, undefined, [0, 1, 2, 3, 4, 5, 6, 7]],
  ])('%s', (_name, elapsed, duration, current, past) => {
    const rows = buildProportionalRows(eight, elapsed, duration)
    expect(texts(rows)).toEqual([['uno', 'dos', 'tres', 'cuatro'], ['cinco', 'seis', 'siete', 'ocho']])
    expect(currentId(rows)).toBe(current)
    expect(pastIds(rows)).toEqual(past)
  })

  it('gives no rows for a part without words', () => {
    expect(buildProportionalRows(' \r\n ', 1, 4)).toEqual([])
  })
})

describe('lyricDensity', () => {
  const line48 = 'a'.repeat(20) + ' ' + 'b'.repeat(27)
  it.each([
    ['1 line', 'uno dos', 'spacious'],
    ['2 lines', 'uno\ndos', 'spacious'],
    ['3 lines', 'uno\ndos\ntres', 'regular'],
    ['4 lines of 48 characters', [line48, line48, line48, line48].join('\r\n'), 'regular'],
    ['5 lines', 'a\nb\nc\nd\ne', 'compact'],
    ['a line of 49 characters', `${line48}b\nuno`, 'compact'],
    ['blanks are counted once between words', `${'a'.repeat(20)}     ${'b'.repeat(27)}\nx`, 'spacious'],
  ])('%s → %s', (_name, content, expected) => {
    expect(lyricDensity(content)).toBe(expected)
  })
})

describe('stepItem', () => {
  it.each([
    [0, 10.48, 20.48, VERSE_1],
    [1, 20.48, 30.48, REFRAIN],
    [4, 50.48, 60.48, VERSE_3],
  ])('step %s is the part the track sings from %s s', (index, start, end, content) => {
    const item = stepOf(hymn, index)
    expect(item?.content).toBe(lines(content))
    expect(item?.sequence.start).toBe(start)
    expect(item?.sequence.end).toBe(end)
    expect(item).toEqual(itemAt(hymn, start))
  })

  it.each([-1, 6, 99])('step %s is none', (index) => {
    expect(stepOf(hymn, index)).toBeNull()
  })
})
