// The hymn list's own records (/data/indice.json): what a result card shows and what the search
// by number, title and reference reads, without the verses and timings of the whole catalogue.
// Pure: used by the list page and by the build that writes the file.
import type { Hymn } from './catalogue'
import { lyricsText } from './searchFolded'

export interface HymnListEntry {
  id: number
  number: number
  title: string
  /** The start of the lyrics: enough for the three lines a card shows at its widest. */
  excerpt: string
  bibleReference?: string
  hasAcapella: boolean
  /** The desktop reads a typed number's track ahead of Enter by this name. */
  mp3Filename: string
}

export interface HymnListIndex {
  total: number
  hymns: HymnListEntry[]
}

/** A card or a search result: a list entry, or the whole record once the catalogue is here. */
export type ListedHymn = HymnListEntry | Hymn

/** Three clamped lines of a card hold under 200 characters at any width; the rest is cut. */
const EXCERPT_LENGTH = 260

/** The lyrics cut to about `length` characters, at the end of a word. */
export function excerptText(lyrics: string, length = EXCERPT_LENGTH): string {
  if (lyrics.length <= length) return lyrics
  const cut = lyrics.slice(0, length + 1)
  const space = cut.search(/\s\S*$/)
  return (space > 0 ? cut.slice(0, space) : cut.slice(0, length)).trimEnd()
}

export function listEntry(hymn: Hymn): HymnListEntry {
  return {
    id: hymn.id,
    number: hymn.number,
    title: hymn.title,
    excerpt: excerptText(lyricsText(hymn)),
    ...(hymn.bibleReference ? { bibleReference: hymn.bibleReference } : {}),
    hasAcapella: hymn.hasAcapella,
    mp3Filename: hymn.mp3Filename,
  }
}

/** What a card prints under the title: the entry's excerpt, or the whole record's lyrics. */
export function cardExcerpt(hymn: ListedHymn): string {
  return 'excerpt' in hymn ? hymn.excerpt : lyricsText(hymn)
}
