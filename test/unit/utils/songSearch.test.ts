import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import type { SearchableHymn } from '../../../app/utils/search'
import { rankHymns, rankQuery, scoreRecord } from '../../../app/utils/searchRank'
import type { Song } from '../../../app/utils/song'
import { foundText, isSongHit, rankWithSongs, songSearchIndex } from '../../../app/utils/songSearch'

function hymn(number: number, title: string, ...contents: string[]): SearchableHymn {
  return { id: number, number, title, verses: [{ contents: contents.map(content => ({ content })) }] }
}

function song(title: string, ...parts: string[]): Song {
  return {
    id: title, title, author: '', copyright: '', order: [], timings: null, recording: null, createdAt: '', updatedAt: '',
    parts: parts.map((text, i) => ({ name: `v${i + 1}`, lines: text.split('\n') })),
  }
}

// Hymns by number, songs by title.
const names = (records: readonly SearchableHymn[]) => records.map(r => (isSongHit(r) ? r.song.title : r.number))

describe('the first keystroke, before a pause has filtered anything', () => {
  const hymns = [
    hymn(1, 'Es santo', 'Cantad al Señor'),
    hymn(2, 'Gloria', 'y paz en la tierra'),
    hymn(3, 'Santo Dios', 'santo, santo'),
  ]
  it.each([
    // a song ranks among the hymns by the same rules: equal title, title start, lyrics
    ['santo', [song('Santo'), song('Cantos', 'nada')], ['Santo', 3, 1, 2]],
    // a song that only holds the phrase inside a word scores nothing and waits for the filter
    ['paz', [song('Coro', 'rapaz'), song('Paz y gozo', 'paz')], ['Paz y gozo', 2, 1, 3]],
    // a song tying with a hymn comes right after it; songs among themselves keep the library's order
    ['gloria', [song('B', 'gloria'), song('A', 'gloria')], [2, 'B', 'A', 1, 3]],
    // a phrase: the song that opens with the line before the hymn that only holds the words
    ['paz en la tierra', [song('Noche', 'Paz en la tierra\ny gozo')], ['Noche', 2, 1, 3]],
    // a number names hymns only
    ['3', [song('3 veces santo', '3')], [1, 2, 3]],
  ])('%j', (query, songs, expected) => {
    const ranked = rankWithSongs(hymns, songSearchIndex(songs), query)
    expect(names(ranked)).toEqual(expected)
  })

  it('lists every hymn whatever the songs', () => {
    const index = songSearchIndex([song('Santo'), song('Otro', 'santo')])
    const ranked = rankWithSongs(hymns, index, 'nada de esto')
    expect(names(ranked)).toEqual([1, 2, 3])
  })
})

// What the index answers must be what scoring every song would: no song that scores is left out,
// and each stands where ranking all of them with the hymns puts it.
describe('the songs\' index against scoring every song', () => {
  const catalogue = (JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: SearchableHymn[] }).hymns
  const hymns = catalogue.filter((_, i) => i % 4 === 0)
  const lines = catalogue.flatMap(h => h.verses!.flatMap(v => v.contents.flatMap(c => c.content.split(/\r?\n/))))
  let seed = 7
  const pick = <T>(list: readonly T[]) => list[(seed = (seed * 1103515245 + 12345) % 2147483648) % list.length]!
  const songs = [
    ...Array.from({ length: 120 }, (_, i) => {
      const parts = Array.from({ length: 1 + (i % 4) }, () => Array.from({ length: 1 + (i % 3) }, () => pick(lines)).join('\n'))
      // Titles of every kind: a hymn's, a first line's words, a line cut inside a word.
      const title = i % 3 === 0 ? pick(catalogue).title : i % 3 === 1 ? parts[0]!.split('\n')[0]! : pick(lines).slice(0, 12)
      return song(title, ...parts)
    }),
    song('Mi_canto', 'un_verso y otro'),
    song('Señor, ¿quién?', 'Señor, señor, ¿quién como tú?'),
    // A term with punctuation inside counts where it stands between word boundaries.
    song('Aleluya', 'gloria,gloria a Dios'),
    song('Dos\u0000títulos', 'santo'),
    song('', 'sin título'),
  ]
  const index = songSearchIndex(songs)
  const typed = (text: string) => Array.from(text, (_, i) => text.slice(0, i + 1))
  const queries = [
    ...Array.from({ length: 40 }, () => pick(lines)).flatMap(line => typed(line.split(' ').slice(0, 4).join(' '))),
    ...songs.slice(0, 20).map(s => s.title),
    'santo santo', 'de la', 'el', 'señor,', 'gloria,gloria', '¿quién', 'mi_canto', 'un_verso', 'canto', '/', '12/gracia', 'títulos', 'dos', '  ',
  ]

  it('ranks the same over hymns and songs, for each keystroke of typed lines and titles', () => {
    const wrong: string[] = []
    for (const query of queries) {
      if (!query.trim()) continue
      const q = rankQuery(query)
      const scores = (r: SearchableHymn) => !q.isNumber && (({ rank, score }) => rank > 0 || score > 0)(scoreRecord(r, q))
      const expected = rankHymns([...hymns, ...index.hits], query).filter(r => !isSongHit(r) || scores(r))
      if (names(rankWithSongs(hymns, index, query)).join('|') !== names(expected).join('|')) wrong.push(query)
    }
    expect(wrong).toEqual([])
  })
})

describe('the count of results', () => {
  it.each([
    [613, 0, 'Encontramos 613 himnos'],
    [1, 0, 'Encontramos 1 himno'],
    [0, 0, 'Encontramos 0 himnos'],
    [14, 1, 'Encontramos 13 himnos y 1 canto propio'],
    [3, 2, 'Encontramos 1 himno y 2 cantos propios'],
    [1, 1, 'Encontramos 1 canto propio'],
    [4, 4, 'Encontramos 4 cantos propios'],
  ])('%i results, %i of them own songs: "%s"', (count, songs, text) => {
    expect(foundText(count, songs)).toBe(text)
  })
})
