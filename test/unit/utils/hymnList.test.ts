import { describe, expect, it } from 'vitest'
import { cardExcerpt, excerptText, listEntry } from '../../../app/utils/hymnList'
import { filterHymns } from '../../../app/utils/search'
import { lyricsText, prepareSearch } from '../../../app/utils/searchFolded'
import { rankHymns } from '../../../app/utils/searchRank'
import { sampleHymn } from './hymnFixture'

describe('excerptText', () => {
  it.each([
    ['a short text stays whole', 'Cantad al Señor', 40, 'Cantad al Señor'],
    ['a long one ends at the last whole word', 'uno dos tres cuatro', 10, 'uno dos'],
    ['a cut right after a word keeps that word', 'uno dos tres', 7, 'uno dos'],
    ['a line break counts as a space and is not left at the end', 'uno dos\r\ntres cuatro', 9, 'uno dos'],
    ['one word longer than the length is cut inside it', 'Supercalifragilístico', 5, 'Super'],
  ])('%s', (_, text, length, expected) => {
    expect(excerptText(text, length)).toBe(expected)
  })
})

describe('list entries', () => {
  const hymn = sampleHymn()
  const entry = listEntry(hymn)

  it('keep what a card and the number and title search read, and the lyrics start', () => {
    expect(entry).toEqual({
      id: 7, number: 7, title: 'Cantad al Señor', hasAcapella: true, mp3Filename: '007 - Cantad al Senor.mp3',
      excerpt: lyricsText(hymn),
    })
    expect(cardExcerpt(entry)).toBe(cardExcerpt(hymn))
  })

  it('carry a reference only when the hymn has one', () => {
    expect(listEntry({ ...hymn, bibleReference: 'Salmo 23:1' }).bibleReference).toBe('Salmo 23:1')
    expect('bibleReference' in listEntry({ ...hymn, bibleReference: '' })).toBe(false)
  })

  it.each([
    ['the number', '7', [7]],
    ['the title', 'cantad senor', [7]],
    ['the reference', 'salmo 23', [7]],
    ['the lyrics, not before the whole record is here', 'aleluya', []],
  ])('are found by %s', (_, query, numbers) => {
    const found = filterHymns([listEntry({ ...hymn, bibleReference: 'Salmo 23:1' })], query)
    expect(found.map(h => h.number)).toEqual(numbers)
    expect(rankHymns(found, query).map(h => h.number)).toEqual(numbers)
  })
})

describe('prepareSearch', () => {
  it('folds the texts a slice per idle turn, and stops when told', () => {
    const hymns = Array.from({ length: 5 }, (_, i) => ({ ...sampleHymn(), id: i + 1, number: i + 1 }))
    const turns: (() => void)[] = []
    const stop = prepareSearch(hymns, task => turns.push(task), 2)
    expect(turns).toHaveLength(1)
    turns.shift()!()
    expect(turns).toHaveLength(1)
    stop()
    turns.shift()!()
    expect(turns).toHaveLength(0)
    // Whatever was folded or not, the search answers the same.
    expect(filterHymns(hymns, 'aleluya').map(h => h.number)).toEqual([1, 2, 3, 4, 5])
  })

  it('says when the last slice is folded, and only then', () => {
    const hymns = Array.from({ length: 3 }, (_, i) => ({ ...sampleHymn(), id: i + 1, number: i + 1 }))
    const turns: (() => void)[] = []
    let done = 0
    prepareSearch(hymns, task => turns.push(task), 2, () => done++)
    turns.shift()!()
    expect(done).toBe(0)
    turns.shift()!()
    expect([done, turns.length]).toEqual([1, 0])
  })
})
