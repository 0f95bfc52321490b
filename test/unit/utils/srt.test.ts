import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { buildSrtText, formatSrtTime, parseSrt, parseSrtTime, readTimingAnswer } from '../../../app/utils/srt'
import { cue } from './hymnFixture'

const SAMPLE_LF = [
  '1',
  '00:00:27,980 --> 00:00:28,500',
  '¡Señor,',
  '',
  '2',
  '00:00:28,500 --> 00:00:29,120',
  'ven!',
  '',
].join('\n')
const SAMPLE_CUES = [cue(1, 27.98, 28.5, '¡Señor,'), cue(2, 28.5, 29.12, 'ven!')]

describe('parseSrt', () => {
  it.each([
    ['LF line ends', SAMPLE_LF],
    ['CR LF line ends', SAMPLE_LF.replaceAll('\n', '\r\n')],
    ['a byte-order mark', `\uFEFF${SAMPLE_LF}`],
    ['a byte-order mark and CR LF', `\uFEFF${SAMPLE_LF.replaceAll('\n', '\r\n')}`],
    ['no final empty line', SAMPLE_LF.trimEnd()],
    ['blank lines and padding', `\n\n  1  \n 00:00:27,980  -->  00:00:28,500 \n ¡Señor, \n\n\n\n2\n00:00:28,500 --> 00:00:29,120\nven!`],
  ])('reads the same cues with %s', (_name, text) => {
    expect(parseSrt(text)).toEqual(SAMPLE_CUES)
  })

  it.each([
    ['two text lines keep the last', '1\n00:00:01,000 --> 00:00:02,000\nprimera\nsegunda\n', [cue(1, 1, 2, 'segunda')]],
    ['a digits-only text line starts a new cue', '1\n00:00:01,000 --> 00:00:02,000\n42\n', [cue(1, 1, 2, ''), cue(42, 0, 0, '')]],
    ['lines before the first index are ignored', 'hola\n00:00:01,000 --> 00:00:02,000\n3\nfin\n', [cue(3, 0, 0, 'fin')]],
    ['a cue with several words', '1\n00:00:01,000 --> 00:00:02,000\nal Señor\n', [cue(1, 1, 2, 'al Señor')]],
    ['indices and times are not checked for order', '5\n00:00:09,000 --> 00:00:08,000\nb\n2\n00:00:01,000 --> 00:00:02,000\na\n', [cue(5, 9, 8, 'b'), cue(2, 1, 2, 'a')]],
    ['an empty file', '', []],
  ])('%s', (_name, text, expected) => {
    expect(parseSrt(text)).toEqual(expected)
  })

  it('keeps unreadable times as not-a-number', () => {
    const [only] = parseSrt('1\nxx:00:01,000 --> 00:00:02,000\nhola\n')
    expect(only!.times.start).toBeNaN()
    expect(only!.times.end).toBe(2)
  })
})

describe('parseSrtTime', () => {
  it.each([
    ['00:00:27,980', 27_980],
    ['01:02:03,004', 3_723_004],
    ['100:00:00,000', 360_000_000],
    ['00:00:27.980', 27_000], // a point instead of a comma loses the milliseconds
    ['00:01', 60_000],
    ['5', 18_000_000],
    [' 00:00: 3,5', 3005],
    ['00:00:03,5xyz', 3005],
    ['-00:00:01,000', 1000], // the sign belongs to the hours field only
  ])('%s → %s ms', (text, ms) => {
    expect(parseSrtTime(text)).toBe(ms)
  })

  it.each(['', 'xx:00:01,000', '00:aa:01,000', '00:00:,500', '00:00:01,abc'])('%j is not a number', (text) => {
    expect(parseSrtTime(text)).toBeNaN()
  })
})

describe('formatSrtTime', () => {
  it.each([
    [3_723_004, '01:02:03,004'],
    [0, '00:00:00,000'],
    [360_000_000, '100:00:00,000'],
    [27_979.6, '00:00:27,980'],
    [59_999, '00:00:59,999'],
  ])('%s ms → %s and back', (ms, text) => {
    expect(formatSrtTime(ms)).toBe(text)
    expect(parseSrtTime(text)).toBe(Math.round(ms))
  })
})

describe('buildSrtText', () => {
  const words = [{ text: 'Cantad' }, { text: 'al' }, { text: 'Señor' }]
  const cuesOf = (end: string) => [
    '1\n00:00:01,000 --> 00:00:02,500\nCantad\n\n',
    '2\n00:00:02,500 --> 00:00:04,000\nal\n\n',
    `3\n00:00:04,000 --> ${end}\nSeñor\n\n`,
  ].join('')

  it.each([
    ['a 5 s track', 5000, '00:00:05,000'],
    ['an unknown track length', 0, '00:00:05,500'],
    ['a track ending less than 800 ms after the last mark', 4300, '00:00:04,800'],
  ])('with %s', (_name, durationMs, lastEnd) => {
    const text = buildSrtText(words, [1000, 2500, 4000], durationMs)
    expect(text).toBe(cuesOf(lastEnd))
    expect(parseSrt(text).map(c => c.text)).toEqual(['Cantad', 'al', 'Señor'])
  })

  it.each([
    ['no words', [], []],
    ['a mark missing', words, [1000, 2500]],
  ])('is empty with %s', (_name, list, marks) => {
    expect(buildSrtText(list, marks, 5000)).toBe('')
  })

  it('accepts plain strings as words', () => {
    expect(buildSrtText(['hola'], [0], 0)).toBe('1\n00:00:00,000 --> 00:00:01,500\nhola\n\n')
  })
})

describe('the timing files of the collection', () => {
  const dir = join(process.cwd(), 'public', 'srt')
  const files = readdirSync(dir).filter(name => /^\d+\.srt$/.test(name)).sort((a, b) => parseInt(a) - parseInt(b))

  it('exist', () => {
    expect(files.length).toBeGreaterThan(0)
  })

  it.each(files)('%s parses into timed cues', (name) => {
    const cues = parseSrt(readFileSync(join(dir, name), 'utf8'))
    expect(cues.length).toBeGreaterThan(0)
    expect(cues[0]!.id).toBe(1)
    for (const c of cues) {
      expect(Number.isFinite(c.times.start) && Number.isFinite(c.times.end), `cue ${c.id}`).toBe(true)
      expect(c.text, `cue ${c.id}`).not.toBe('')
    }
  })
})

describe('readTimingAnswer', () => {
  it.each([
    ['the root page', '<!DOCTYPE html><html lang="es"><head></head></html>', null],
    ['the root page after blank lines', '\r\n\n  <!DOCTYPE html>', null],
    ['an XML document', '<?xml version="1.0"?><a/>', null],
    ['an HTML page after a byte-order mark', '\uFEFF<html></html>', null],
    ['a timing file', SAMPLE_LF, SAMPLE_CUES],
    ['a timing file after a byte-order mark and blank lines', `\uFEFF\n\n${SAMPLE_LF}`, SAMPLE_CUES],
    ['a cue whose word starts with "<"', '1\n00:00:01,000 --> 00:00:02,000\n<ven>\n', [cue(1, 1, 2, '<ven>')]],
    ['plain text that is no timing file', 'asset not found', []],
  ])('%s', (_name, text, expected) => {
    expect(readTimingAnswer(text)).toEqual(expected)
  })
})
