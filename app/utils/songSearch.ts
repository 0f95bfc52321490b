// Own songs in the list's search: each song as a record the hymn search reads (title and every
// part's lines), with no number, so that only its words find it and it ranks with the hymns. Pure.
import type { Song } from './song'
import type { SearchableHymn } from './search'

export interface SongHit extends SearchableHymn {
  song: Song
}

// One record per song object: the search folds each record's texts once.
const hits = new WeakMap<Song, SongHit>()

/**
 * The songs as search records. Their ids are negative, apart from every hymn's; their number is
 * not a number, so no typed number selects them and they come after hymns of equal score.
 */
export function songSearchEntries(songs: readonly Song[]): SongHit[] {
  return songs.map((song, i) => {
    let hit = hits.get(song)
    if (!hit || hit.id !== -(i + 1)) {
      hit = { id: -(i + 1), number: Number.NaN, title: song.title, verses: [{ contents: song.parts.map(p => ({ content: p.lines.join('\n') })) }], song }
      hits.set(song, hit)
    }
    return hit
  })
}

export function isSongHit(record: object): record is SongHit {
  return 'song' in record
}
