import { describe, expect, it } from 'vitest'
import { partStartsFromCues, readEnhancedLrc, readTimingsText, songSyncRecord, timingsFromMarks, writeEnhancedLrc, writeSongSrt } from '../../../app/utils/songTimings'
import { buildWordList } from '../../../app/utils/sync'
import { parseSrt } from '../../../app/utils/srt'
import type { SongDraft } from '../../../app/utils/song'
import { cue } from './hymnFixture'

const SONG: SongDraft = {
  title: 'Corto',
  author: 'Ana',
  copyright: '',
  parts: [{ name: 'v1', lines: ['Cristo vive', 'hoy'] }, { name: 'c', lines: ['¡Aleluya!'] }],
  order: ['v1', 'c', 'c'],
}
const CUES = [cue(1, 1, 1.5, 'Cristo'), cue(2, 1.5, 2, 'vive'), cue(3, 2, 3, 'hoy'), cue(4, 4, 5, '¡Aleluya!'), cue(5, 6.25, 7, '¡Aleluya!')]

describe('partStartsFromCues', () => {
  it.each([
    ['one cue per word', CUES, [1, 4, 6.25]],
    ['a word missing from the marks', CUES.filter(c => c.text !== 'vive'), [1, 4, 6.25]],
    ['an extra marked word', [cue(1, 0.5, 1, 'oh'), ...CUES], [1, 4, 6.25]],
    ['no cue for the last entry', CUES.slice(0, 4), [1, 4, 4]],
    ['no cues', [], [0, 0, 0]],
  ])('%s', (_name, cues, starts) => {
    expect(partStartsFromCues(SONG, cues)).toEqual(starts)
  })
})

describe('enhanced LRC', () => {
  it('reads word stamps, a closing stamp, an offset and skips tags and plain lines', () => {
    const text = '[ti:Corto]\n[offset:+500]\n[00:01.50]<00:01.50>Cristo <00:02.00>vive\r\n[00:02.50]<00:02.50>hoy <00:03.50>\n[00:05.00]sin marcas\n'
    expect(readEnhancedLrc(text)).toEqual([cue(1, 1, 1.5, 'Cristo'), cue(2, 1.5, 2, 'vive'), cue(3, 2, 3, 'hoy')])
  })

  it('reads back the words and times it writes (to the hundredth)', () => {
    const lrc = writeEnhancedLrc(SONG, { cues: CUES, starts: [1, 4, 6.25] })
    expect(lrc.split('\n')[2]).toBe('[00:01.00]<00:01.00>Cristo <00:01.50>vive <00:02.00>')
    expect(readEnhancedLrc(lrc).map(c => [c.text, c.times.start])).toEqual(CUES.map(c => [c.text, c.times.start]))
  })

  it('refuses an LRC without word stamps', () => {
    expect(() => readTimingsText('lrc', '[00:01.00]Cristo vive\n', SONG)).toThrow('no trae marcas por palabra (<mm:ss.xx>)')
  })
})

describe('SubRip of a song', () => {
  it('writes the sync tool\'s format, which the hymn reader reads back', () => {
    const text = writeSongSrt({ cues: CUES, starts: [] })
    expect(text.startsWith('1\n00:00:01,000 --> 00:00:01,500\nCristo\n\n2\n')).toBe(true)
    expect(parseSrt(text)).toEqual(CUES)
    expect(readTimingsText('srt', text, SONG)).toEqual({ cues: CUES, starts: [1, 4, 6.25] })
  })

  it.each([
    ['an empty file', '', 'no trae ninguna marca de tiempo'],
    ['unreadable times', '1\nxx --> 00:00:02,000\nhola\n', 'tiene marcas de tiempo que no se pueden leer'],
  ])('refuses %s', (_name, text, error) => {
    expect(() => readTimingsText('srt', text, SONG)).toThrow(error)
  })
})

describe('the sync tool on a song', () => {
  it('marks the sung order word by word and keeps each entry\'s start', () => {
    const words = buildWordList(songSyncRecord(SONG))
    expect(words.map(w => [w.text, w.seqId])).toEqual([['Cristo', 1], ['vive', 1], ['hoy', 1], ['¡Aleluya!', 2], ['¡Aleluya!', 3]])
    const timings = timingsFromMarks(words, [1000, 1500, 2000, 4000, 6250], 7000)
    expect(timings.starts).toEqual([1, 4, 6.25])
    // Each word lasts until the next one starts, the last one at least 0.8 s (the timing file's rule).
    expect(timings.cues).toEqual([cue(1, 1, 1.5, 'Cristo'), cue(2, 1.5, 2, 'vive'), cue(3, 2, 4, 'hoy'), cue(4, 4, 6.25, '¡Aleluya!'), cue(5, 6.25, 7.05, '¡Aleluya!')])
    // What it keeps is what a timing file of it reads back.
    expect(readTimingsText('srt', writeSongSrt(timings), SONG)).toEqual(timings)
  })
})
