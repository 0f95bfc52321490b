import { describe, expect, it } from 'vitest'
import type { Hymn, SequenceEntry } from '../../../app/utils/catalogue'
import {
  addMark, buildWordList, contentWords, currentWordIndex, isAllMarked, markPercent, markRefusal, wordAndVerseCount,
  pickerResults, sequenceJson, srtText, type SyncWord,
} from '../../../app/utils/sync'

const REFRAIN = '¡Gloria, gloria!\r\naleluya'
const VERSE_1 = 'Cantad al Señor\r\ncon  gozo'
const VERSE_2 = ' Su amor \nsin fin '

const step = (id: number, position: number, verseId: number, verseContentId: number): SequenceEntry =>
  ({ id, position, timestamp: position * 10, verseId, verseContentId })

// Verse 1, refrain, verse 2 (two parts), refrain, refrain: the refrain is sung three times.
// The sequence is stored out of position order to show that position decides.
function chorusHymn(): Pick<Hymn, 'verses' | 'sequence'> {
  return {
    verses: [
      { id: 90, number: 0, contents: [{ id: 900, content: REFRAIN }] },
      { id: 91, number: 1, contents: [{ id: 901, content: VERSE_1 }] },
      { id: 92, number: 2, contents: [{ id: 902, content: VERSE_2 }, { id: 903, content: 'Amén' }] },
    ],
    sequence: [
      step(311, 2, 90, 900),
      step(310, 1, 91, 901),
      step(312, 3, 92, 902),
      step(313, 4, 92, 903),
      step(314, 5, 90, 900),
      step(317, 6, 90, 900),
    ],
  }
}

const texts = (words: SyncWord[]) => words.map(w => w.text)
const REFRAIN_WORDS = ['¡Gloria,', 'gloria!', 'aleluya']

describe('word list', () => {
  it.each([
    ['CR LF lines and doubled blanks', 'Cantad al Señor\r\ncon  gozo', ['Cantad', 'al', 'Señor', 'con', 'gozo']],
    ['LF lines with blanks at the ends', ' Su amor \nsin fin ', ['Su', 'amor', 'sin', 'fin']],
    ['a single line with a tab', 'Amén\tamén', ['Amén', 'amén']],
    ['empty lines', '\r\n\r\nSí\r\n', ['Sí']],
  ])('splits a part with %s', (_, content, expected) => {
    expect(contentWords(content)).toEqual(expected)
  })

  it('asks for a refrain sung three times three times, in position order', () => {
    const words = buildWordList(chorusHymn())
    expect(texts(words)).toEqual([
      'Cantad', 'al', 'Señor', 'con', 'gozo',
      ...REFRAIN_WORDS,
      'Su', 'amor', 'sin', 'fin',
      'Amén',
      ...REFRAIN_WORDS,
      ...REFRAIN_WORDS,
    ])
    expect(words.filter(w => w.isContentStart).map(w => [w.seqId, w.position, w.verseId, w.contentId])).toEqual([
      [310, 1, 91, 901], [311, 2, 90, 900], [312, 3, 92, 902], [313, 4, 92, 903], [314, 5, 90, 900], [317, 6, 90, 900],
    ])
    // Every word carries the entry it came from, not just the first of its part.
    expect(words[6]).toEqual({ text: 'gloria!', contentId: 900, verseId: 90, isContentStart: false, seqId: 311, position: 2 })
  })

  it.each([
    ['no sequence', []],
    ['a sequence naming no existing verse', [step(1, 1, 999, 900)]],
    ['a sequence naming a part of another verse', [step(1, 1, 91, 900)]],
  ])('falls back to every part in catalogue order with %s', (_, sequence) => {
    const words = buildWordList({ ...chorusHymn(), sequence })
    expect(texts(words)).toEqual([...REFRAIN_WORDS, 'Cantad', 'al', 'Señor', 'con', 'gozo', 'Su', 'amor', 'sin', 'fin', 'Amén'])
    expect(words.every(w => w.seqId === undefined && w.position === undefined)).toBe(true)
  })

  it('skips the entries that do not resolve when others do', () => {
    const hymn = chorusHymn()
    hymn.sequence = [step(1, 1, 999, 900), step(2, 2, 92, 903)]
    expect(buildWordList(hymn)).toEqual([{ text: 'Amén', contentId: 903, verseId: 92, isContentStart: true, seqId: 2, position: 2 }])
  })

  it('is empty without a hymn', () => {
    expect(buildWordList(undefined)).toEqual([])
  })
})

describe('marks', () => {
  const words = ['a', 'b', 'c']

  it.each([
    [[], 0, false],
    [[100], 33, false],
    [[100, 200], 67, false],
    [[100, 200, 300], 100, true],
  ])('with marks %j the progress is %i%% and all-marked is %s', (marks, percent, all) => {
    expect(markPercent(words, marks)).toBe(percent)
    expect(isAllMarked(words, marks)).toBe(all)
  })

  it('without words nothing is marked and the progress is 0', () => {
    expect(markPercent([], [])).toBe(0)
    expect(isAllMarked([], [])).toBe(false)
  })

  it.each([
    ['rounds to the millisecond', [], 1.2345, [1235]],
    ['records the same position again (paused track)', [1235], 1.2345, [1235, 1235]],
    ['keeps earlier marks out of order', [5000], 1, [5000, 1000]],
    ['adds nothing once every word is marked', [1, 2, 3], 9, [1, 2, 3]],
  ])('a further mark %s', (_, marks, seconds, expected) => {
    expect(addMark(words, marks, seconds)).toEqual(expected)
  })

  it('marks nothing while there is no word (no hymn loaded)', () => {
    expect(addMark([], [], 2)).toEqual([])
  })

  it.each([
    ['capture', [100, 200], 0, 2],
    ['capture', [], 50_000, 0],
    ['preview', [100, 200, 300], 0, 0],
    ['preview', [100, 200, 300], 200, 2],
    ['preview', [100, 200, 300], 10_000, 3],
    // An out-of-order mark stops the count even where later marks have passed.
    ['preview', [100, 900, 300], 500, 1],
  ] as const)('in %s mode with marks %j at %i ms the current word is %i', (mode, marks, timeMs, expected) => {
    expect(currentWordIndex(mode, marks, timeMs)).toBe(expected)
  })
})

describe('timing file', () => {
  const three: SyncWord[] = ['Cantad', 'al', 'Señor'].map((text, i) => ({ text, contentId: 1, verseId: 1, isContentStart: i === 0 }))
  const cue = (n: number, from: string, to: string, word: string) => `${n}\n${from} --> ${to}\n${word}\n\n`

  it.each([
    ['ends at the track end when far enough', 5, '00:00:05,000'],
    ['ends 800 ms after its start when the track ends sooner', 4.5, '00:00:04,800'],
    ['ends 800 ms after its start when the track ends with it', 4, '00:00:04,800'],
    ['ends 1500 ms after the last mark with an unknown duration', 0, '00:00:05,500'],
    ['treats a duration that is not a number as unknown', Number.NaN, '00:00:05,500'],
  ])('the last cue %s', (_, duration, lastEnd) => {
    expect(srtText(three, [1000, 2500, 4000], duration)).toBe(
      cue(1, '00:00:01,000', '00:00:02,500', 'Cantad')
      + cue(2, '00:00:02,500', '00:00:04,000', 'al')
      + cue(3, '00:00:04,000', lastEnd, 'Señor'))
  })

  it('keeps marks out of order as they are', () => {
    expect(srtText(three, [3000, 1000, 2000], 10)).toBe(
      cue(1, '00:00:03,000', '00:00:01,000', 'Cantad')
      + cue(2, '00:00:01,000', '00:00:02,000', 'al')
      + cue(3, '00:00:02,000', '00:00:10,000', 'Señor'))
  })

  it.each([
    ['no words', [], []],
    ['missing marks', three, [1000, 2000]],
  ])('is empty with %s', (_, words, marks) => {
    expect(srtText(words, marks, 10)).toBe('')
  })
})

describe('sequence file', () => {
  it('keeps the ids and positions of a refrain sung three times', () => {
    const words = buildWordList(chorusHymn())
    const marks = words.map((_, i) => 27_980 + i * 1001)
    const entries = JSON.parse(sequenceJson(words, marks))
    expect(entries).toEqual([
      { id: 310, position: 1, timestamp: 27.98, verseId: 91, verseContentId: 901 },
      { id: 311, position: 2, timestamp: 32.985, verseId: 90, verseContentId: 900 },
      { id: 312, position: 3, timestamp: 35.988, verseId: 92, verseContentId: 902 },
      { id: 313, position: 4, timestamp: 39.992, verseId: 92, verseContentId: 903 },
      { id: 314, position: 5, timestamp: 40.993, verseId: 90, verseContentId: 900 },
      { id: 317, position: 6, timestamp: 43.996, verseId: 90, verseContentId: 900 },
    ])
  })

  it('numbers the parts 1, 2, 3 for a hymn without a sequence', () => {
    const words = buildWordList({ ...chorusHymn(), sequence: [] })
    const marks = words.map((_, i) => 1000 * (i + 1))
    expect(JSON.parse(sequenceJson(words, marks)).map((e: SequenceEntry) => [e.id, e.position, e.verseContentId, e.timestamp]))
      .toEqual([[1, 1, 900, 1], [2, 2, 901, 4], [3, 3, 902, 9], [4, 4, 903, 13]])
  })

  it('is written with two-space indent, fields in order, short numbers and no final line break', () => {
    const words: SyncWord[] = [
      { text: 'Su', contentId: 8, verseId: 3, isContentStart: true, seqId: 12, position: 1 },
      { text: 'amor', contentId: 8, verseId: 3, isContentStart: false, seqId: 12, position: 1 },
      { text: 'Amén', contentId: 9, verseId: 3, isContentStart: true, seqId: 13, position: 2 },
    ]
    expect(sequenceJson(words, [27_980, 30_000, 63_900])).toBe([
      '[',
      '  {',
      '    "id": 12,',
      '    "position": 1,',
      '    "timestamp": 27.98,',
      '    "verseId": 3,',
      '    "verseContentId": 8',
      '  },',
      '  {',
      '    "id": 13,',
      '    "position": 2,',
      '    "timestamp": 63.9,',
      '    "verseId": 3,',
      '    "verseContentId": 9',
      '  }',
      ']',
    ].join('\n'))
  })

  it.each([
    ['no words', [], []],
    ['a word left to mark', buildWordList(chorusHymn()), [1, 2, 3]],
  ])('is an empty list with %s', (_, words, marks) => {
    expect(sequenceJson(words, marks)).toBe('[]')
  })
})

describe('hymn picker', () => {
  const hymns = [
    { number: 1, title: 'Canción del alba' },
    { number: 2, title: 'Mi CANCIÓN' },
    { number: 12, title: 'Luz del mundo' },
    { number: 112, title: 'Cancionero' },
    { number: 120, title: 'Sol de justicia' },
    ...Array.from({ length: 10 }, (_, i) => ({ number: 200 + i, title: `Alba ${'abcdefghij'[i]}` })),
  ]
  const numbers = (query: string) => pickerResults(hymns, query).map(h => h.number)

  it.each([
    ['canción', [1, 2, 112]],
    ['cancion', [1, 2, 112]],
    ['  CANCIÓN ', [1, 2, 112]],
    ['12', [12]],
    ['012', [12]],
    ['1', [1]],
    ['mundo', [12]],
    ['zzz', []],
    ['', []],
    ['   ', []],
  ])('%j offers hymns %j', (query, expected) => {
    expect(numbers(query)).toEqual(expected)
  })

  it('offers at most eight, in catalogue order', () => {
    expect(numbers('alba')).toEqual([1, 200, 201, 202, 203, 204, 205, 206])
  })
})

describe('markRefusal', () => {
  it.each([
    ['a loaded track', { duration: 54.6, failed: false }, null],
    ['a track that has not loaded (0:00 / 0:00)', { duration: 0, failed: false }, 'No se puede marcar todavía: la pista de este himno aún no ha cargado.'],
    ['a track of unknown length', { duration: Number.NaN, failed: false }, 'No se puede marcar todavía: la pista de este himno aún no ha cargado.'],
    ['a track that failed (offline, no local track)', { duration: 0, failed: true }, 'No se puede marcar: la pista de este himno no se pudo cargar.'],
    ['a failure after a length was known', { duration: 54.6, failed: true }, 'No se puede marcar: la pista de este himno no se pudo cargar.'],
  ])('%s', (_name, track, expected) => {
    expect(markRefusal(track)).toBe(expected)
  })
})

describe('wordAndVerseCount', () => {
  it.each([
    [1, 1, '1 palabra · 1 estrofa'],
    [16, 1, '16 palabras · 1 estrofa'],
    [120, 5, '120 palabras · 5 estrofas'],
  ])('%i words, %i verses', (words, verses, expected) => {
    expect(wordAndVerseCount(words, verses)).toBe(expected)
  })
})
