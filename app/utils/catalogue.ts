// Records of the hymn catalogue (/data/himnos.json) and the helpers that turn a
// hymn into track file names and remote addresses. Pure: no Vue, no window.

export type Rendition = 'cantado' | 'instrumental' | 'acapella'

export const RENDITIONS: readonly Rendition[] = ['cantado', 'instrumental', 'acapella']

/** Used when the `audioBase` setting is empty. */
export const DEFAULT_AUDIO_BASE = 'https://audio.orvela.example'

interface VerseContent {
  id: number
  /** Lines separated by CR LF (sometimes LF alone). */
  content: string
}

export interface Verse {
  id: number
  /** 0 is the refrain. */
  number: number
  contents: VerseContent[]
}

export interface SequenceEntry {
  id: number
  position: number
  /** Seconds from the start of the track; whole seconds in a few hymns. */
  timestamp: number
  verseId: number
  verseContentId: number
}

export interface Hymn {
  id: number
  number: number
  title: string
  mp3Url: string
  mp3UrlInstr: string
  mp3Filename: string
  hasAcapella: boolean
  /** Absent, null and empty all mean "no reference". */
  bibleReference?: string | null
  verses: Verse[]
  sequence: SequenceEntry[]
  hasSrt: boolean
}

export interface HymnCatalogue {
  generatedAt: string
  hymns: Hymn[]
}

/** One timed word of a word-timing file; times in seconds. */
export interface WordCue {
  id: number
  times: { start: number, end: number }
  text: string
}

export function isRendition(value: unknown): value is Rendition {
  return typeof value === 'string' && (RENDITIONS as readonly string[]).includes(value)
}

/**
 * A body of the catalogue's own files, for `$fetch`'s `parseResponse`: JSON when it is JSON, else the
 * text itself, as the default parser gives. The default first scans the whole text for prototype
 * keys with regular expressions, which on a megabyte costs WebKit about as much as the parse.
 */
export function parseOwnJson(text: string): unknown {
  try {
    return JSON.parse(text)
  }
  catch {
    return text
  }
}

export function emptyCatalogue(): HymnCatalogue {
  return { generatedAt: '', hymns: [] }
}

/** 5 → "005"; longer numbers are kept whole. */
function padHymnNumber(num: number): string {
  return String(num).padStart(3, '0')
}

/** File name of a hymn's track, as stored in the local library (not encoded). */
export function hymnTrackFileName(hymn: Pick<Hymn, 'mp3Filename'> | null | undefined, num = 0): string {
  const name = hymn?.mp3Filename
  return name ? name : `${padHymnNumber(num)}.mp3`
}

/**
 * Address of a track on the remote audio server. The base is used as given:
 * a trailing slash in the setting shows up as a doubled slash.
 */
export function remoteTrackUrl(
  base: string,
  hymn: Pick<Hymn, 'mp3Filename'> | null | undefined,
  rendition: Rendition,
  num = 0,
): string {
  const name = hymn?.mp3Filename
  const last = name ? encodeURIComponent(name) : `${padHymnNumber(num)}.mp3`
  return `${base}/${rendition}/${last}`
}

/** How a verse is named to a listener: the refrain (number 0) is "Coro", the others "Estrofa N". */
export function verseHeading(number: number): string {
  return number === 0 ? 'Coro' : `Estrofa ${number}`
}
