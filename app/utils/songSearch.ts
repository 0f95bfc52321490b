// Own songs in the list's search: each song as a record the hymn search reads (title and every
// part's lines), with no number, so that only its words find it and it ranks with the hymns; from
// the first keystroke on, through the library's index (songSearchIndex.ts). Pure.
import type { Song } from './song'
import type { SearchableHymn } from './search'
import { byStanding, rankQuery, scoreRecord, type Scored } from './searchRank'
import { indexSongs, songStandings, type SongSearchIndex, type SongStandings } from './songSearchIndex'

export interface SongHit extends SearchableHymn {
  song: Song
}

// One record per song object, kept while the library keeps that object: the search folds each
// record's texts once, also across changes to the rest of the library.
const hits = new WeakMap<Song, SongHit>()
let lastId = 0

/**
 * The songs as search records. Their ids are negative, apart from every hymn's; their number is
 * not a number, so no typed number selects them and they come after hymns of equal score.
 */
export function songSearchEntries(songs: readonly Song[]): SongHit[] {
  return songs.map((song) => {
    let hit = hits.get(song)
    if (!hit) {
      hit = { id: --lastId, number: Number.NaN, title: song.title, verses: [{ contents: song.parts.map(p => ({ content: p.lines.join('\n') })) }], song }
      hits.set(song, hit)
    }
    return hit
  })
}

export function isSongHit(record: object): record is SongHit {
  return 'song' in record
}

/** The library's index for the search, made once when the library is read or changes. */
export function songSearchIndex(songs: readonly Song[]): SongSearchIndex {
  return indexSongs(songSearchEntries(songs))
}

/** The ranked hymns and the scoring songs as one list, a hymn before a song it ties with. */
function merge<H extends SearchableHymn>(hymns: Scored<H>[], songs: SongStandings, hitList: readonly SongHit[]): (H | SongHit)[] {
  const { order, rank, score } = songs
  const out: (H | SongHit)[] = []
  let j = 0
  for (const hymn of hymns) {
    for (; j < order.length; j++) {
      const i = order[j]!
      if (rank[i]! < hymn.rank || (rank[i] === hymn.rank && score[i]! <= hymn.score)) break
      out.push(hitList[i]!)
    }
    out.push(hymn.hymn)
  }
  for (; j < order.length; j++) out.push(hitList[order[j]!]!)
  return out
}

/**
 * Every hymn ranked for the query, as the list shows them before a pause in typing has filtered
 * them, with the own songs that score for it ranked among them. The filter then keeps what
 * matches, songs and hymns alike; a song it keeps that scores nothing comes after every hymn.
 */
export function rankWithSongs<H extends SearchableHymn>(hymns: readonly H[], index: SongSearchIndex, query: string): (H | SongHit)[] {
  const q = rankQuery(query)
  const ranked = hymns.map(h => scoreRecord(h, q)).sort(byStanding)
  if (q.isNumber || index.hits.length === 0) return ranked.map(s => s.hymn)
  return merge(ranked, songStandings(index, q), index.hits)
}

/** The list's count of results, the own songs among them named apart: "Encontramos 12 himnos y 1 canto propio". */
export function foundText(count: number, songs: number): string {
  const hymns = count - songs
  const hymnPart = `${hymns} ${hymns === 1 ? 'himno' : 'himnos'}`
  if (songs <= 0) return `Encontramos ${hymnPart}`
  const songPart = `${songs} ${songs === 1 ? 'canto propio' : 'cantos propios'}`
  return hymns <= 0 ? `Encontramos ${songPart}` : `Encontramos ${hymnPart} y ${songPart}`
}
