import { describe, expect, it } from 'vitest'
import { chorusAfterEachVerse, effectiveOrder, partLabel, readLabelLine, readLyricsText, writeLyricsText } from '../../../app/utils/song'

describe('readLabelLine', () => {
  it.each([
    ['Coro', 'c', null],
    ['coro:', 'c', null],
    ['CORO 2', 'c', 2],
    ['Estrofa 2', 'v', 2],
    ['estrofa 2:', 'v', 2],
    ['Estrofa', 'v', null],
    ['Verso 3.', 'v', 3],
    ['Pre-coro', 'p', null],
    ['Pre coro:', 'p', null],
    ['Precoro', 'p', null],
    ['Puente', 'b', null],
    ['Final:', 'e', null],
    ['  Fínal  ', 'e', null],
    ['[Chorus]', 'c', null],
    ['(Estribillo)', 'c', null],
    ['Verse 1', 'v', 1],
    ['Introducción', 'i', null],
  ])('%s is a label', (line, kind, number) => {
    expect(readLabelLine(line)).toEqual({ kind, number })
  })

  it.each(['Coro de ángeles', 'Santo, santo', 'El puente del río', 'Estrofa dos', 'Final feliz al fin', ''])('%s is a line of lyrics', (line) => {
    expect(readLabelLine(line)).toBeNull()
  })
})

describe('readLyricsText: the editor\'s "Letra"', () => {
  it.each([
    ['unlabelled parts are verses in turn', 'a\nb\n\nc\n\nd', [['v1', ['a', 'b']], ['v2', ['c']], ['v3', ['d']]], ['v1', 'v2', 'v3']],
    ['a label takes its part', 'Coro\nx\n\nEstrofa 2\ny\n\nz', [['c', ['x']], ['v2', ['y']], ['v3', ['z']]], ['c', 'v2', 'v3']],
    ['a label on its own block names the next one', 'Coro:\n\nx\ny', [['c', ['x', 'y']]], ['c']],
    ['the chorus written again is sung again', 'a\n\nCoro\nx\n\nb\n\ncoro\nX', [['v1', ['a']], ['c', ['x']], ['v2', ['b']]], ['v1', 'c', 'v2', 'c']],
    ['another chorus with other words is a second chorus', 'Coro\nx\n\nCoro\ny', [['c', ['x']], ['c2', ['y']]], ['c', 'c2']],
    ['a verse number used twice moves on', 'Estrofa 1\na\n\nEstrofa 1\nb', [['v1', ['a']], ['v2', ['b']]], ['v1', 'v2']],
    ['CR LF, padding and several blank lines', '  a \r\n\r\n\r\n Puente \r\n b ', [['v1', ['a']], ['b', ['b']]], ['v1', 'b']],
    ['an empty text', ' \n\n', [], []],
  ])('%s', (_name, text, parts, order) => {
    const read = readLyricsText(text)
    expect(read.parts.map(p => [p.name, p.lines])).toEqual(parts)
    expect(read.order).toEqual(order)
  })

  it('reads back what it writes', () => {
    const parts = [{ name: 'v1', lines: ['a', 'b'] }, { name: 'c', lines: ['x'] }, { name: 'p', lines: ['y'] }, { name: 'v2', lines: ['z'] }]
    expect(readLyricsText(writeLyricsText(parts)).parts).toEqual(parts)
  })
})

describe('sung order', () => {
  const parts = ['v1', 'c', 'v2', 'b', 'v3'].map(name => ({ name, lines: [name] }))

  it('puts the chorus after each verse', () => {
    expect(chorusAfterEachVerse(parts)).toEqual(['v1', 'c', 'v2', 'c', 'b', 'v3', 'c'])
  })

  it('uses the written parts when the order names none of them', () => {
    expect(effectiveOrder({ parts, order: ['x', 'y'] })).toEqual(['v1', 'c', 'v2', 'b', 'v3'])
    expect(effectiveOrder({ parts, order: ['c', 'x', 'v1'] })).toEqual(['c', 'v1'])
  })

  it.each([['v1', 'Estrofa 1'], ['v12', 'Estrofa 12'], ['c', 'Coro'], ['c1', 'Coro'], ['c2', 'Coro 2'], ['p', 'Pre-coro'], ['b', 'Puente'], ['e', 'Final'], ['v1a', 'Estrofa 1a'], ['x9', 'x9']])('%s is labelled %s', (name, label) => {
    expect(partLabel(name)).toBe(label)
  })
})
