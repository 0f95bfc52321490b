// What "Importar cantos" reads and "Exportar todos" writes: song files, ZIPs of them, and beside
// each song its recording and its timings under the same name. Every file (a ZIP entry too) gives
// all its songs or one failure text; a ZIP that reaches outside itself gives nothing. Pure.
import { unzipSync } from 'fflate'
import type { Song, SongDraft, SongTimings } from './song'
import { SongFileError } from './song'
import { baseName, extensionOf, formatMegabytes, parseSongFile, SONG_EXTENSIONS, SONG_FILE_LIMIT, stemOf } from './songImport'
import { writeOpenLyrics } from './songOpenLyrics'
import { decodeSongText } from './songText'
import { readTimingsText, writeSongSrt } from './songTimings'

/** Media types of the recordings the web view plays, by extension. */
const AUDIO_TYPES: Readonly<Record<string, string>> = {
  mp3: 'audio/mpeg',
  ogg: 'audio/ogg',
  oga: 'audio/ogg',
  opus: 'audio/ogg',
  m4a: 'audio/mp4',
  aac: 'audio/aac',
  flac: 'audio/flac',
  wav: 'audio/wav',
}
const TIMING_EXTENSIONS = ['srt', 'lrc']

/** Songs one import may bring: far above any church's library, far below what stalls the page. */
const IMPORT_SONG_LIMIT = 5000

type ImportKind = 'song' | 'archive' | 'timings' | 'audio'

function importKind(fileName: string): ImportKind | null {
  const extension = extensionOf(fileName)
  if (extension === 'zip') return 'archive'
  if (SONG_EXTENSIONS.includes(extension)) return 'song'
  if (TIMING_EXTENSIONS.includes(extension)) return 'timings'
  return extension in AUDIO_TYPES ? 'audio' : null
}

/** One chosen file: its bytes (audio may come as a path only, which the host reads). */
export interface ImportSource {
  name: string
  path?: string
  bytes?: Uint8Array
}

/** Where a recording to be copied into the library is: a file, an entry of a ZIP, or bytes. */
export interface RecordingSource {
  name: string
  type: string
  path?: string
  entry?: string
  bytes?: Uint8Array
}

export interface ImportedSong {
  draft: SongDraft
  /** The file it came from, as the user knows it. */
  file: string
  timings: SongTimings | null
  recording: RecordingSource | null
}

export interface ImportReading {
  songs: ImportedSong[]
  failures: string[]
}

interface Item {
  kind: ImportKind
  /** Folder and stem in lower case: what pairs a song with its recording and timings. */
  key: string
  /** "«x.zip» › " before an entry's own name, nothing for a chosen file. */
  prefix: string
  label: string
  source: ImportSource & { entry?: string, size: number }
}

function pairKey(path: string): string {
  const folder = path.includes('/') ? path.slice(0, path.lastIndexOf('/') + 1) : ''
  return `${folder}${stemOf(path)}`.toLowerCase()
}

/** A ZIP entry name that would land outside the folder it is unpacked into. */
function reachesOutside(name: string): boolean {
  const path = name.replace(/\\/g, '/')
  return path.startsWith('/') || /^[a-z]:/i.test(path) || path.split('/').includes('..')
}

function isJunk(name: string): boolean {
  return name.startsWith('__MACOSX/') || baseName(name).startsWith('._') || name.endsWith('/')
}

function archiveItems(source: ImportSource, audioBytes: boolean, failures: string[]): Item[] {
  const zipName = baseName(source.name)
  const entries: { name: string, size: number }[] = []
  try {
    // The first pass reads the names only.
    unzipSync(source.bytes!, { filter: (file) => {
      entries.push({ name: file.name, size: file.originalSize })
      return false
    } })
  }
  catch {
    failures.push(`«${zipName}»: no es un archivo ZIP válido.`)
    return []
  }
  const outside = entries.find(e => reachesOutside(e.name))
  if (outside) {
    failures.push(`«${zipName}»: trae rutas fuera del archivo («${outside.name}»); no se importó nada de él.`)
    return []
  }
  const wanted = entries.filter(e => !isJunk(e.name) && importKind(e.name) && importKind(e.name) !== 'archive')
  const songCount = wanted.filter(e => importKind(e.name) === 'song').length
  if (songCount > IMPORT_SONG_LIMIT) {
    failures.push(`«${zipName}»: trae ${songCount} cantos; se pueden importar como máximo ${IMPORT_SONG_LIMIT} de una vez.`)
    return []
  }
  const keep = (e: { name: string, size: number }) => importKind(e.name) !== 'audio' ? e.size <= SONG_FILE_LIMIT : audioBytes
  let files: Record<string, Uint8Array>
  try {
    const names = new Set(wanted.filter(keep).map(e => e.name))
    files = unzipSync(source.bytes!, { filter: file => names.has(file.name) })
  }
  catch {
    failures.push(`«${zipName}»: el ZIP está dañado; no se importó nada de él.`)
    return []
  }
  return wanted.map(e => ({
    kind: importKind(e.name)!,
    key: `${zipName}/${pairKey(e.name)}`,
    prefix: `«${zipName}» › `,
    label: `«${zipName}» › «${e.name}»`,
    source: { name: e.name, path: source.path, entry: e.name, bytes: files[e.name], size: e.size },
  }))
}

function itemsOf(sources: readonly ImportSource[], audioBytes: boolean, failures: string[]): Item[] {
  return sources.flatMap((source): Item[] => {
    const kind = importKind(source.name)
    if (kind === 'archive') return archiveItems(source, audioBytes, failures)
    return [{
      kind: kind ?? 'song',
      key: pairKey(baseName(source.name)),
      prefix: '',
      label: `«${baseName(source.name)}»`,
      source: { ...source, size: source.bytes?.length ?? 0 },
    }]
  })
}

function readTimings(item: Item, draft: SongDraft): SongTimings {
  const bytes = item.source.bytes
  if (!bytes) throw new SongFileError(`es demasiado grande (${formatMegabytes(item.source.size)})`)
  const text = decodeSongText(bytes)
  if (text === null) throw new SongFileError('no es un archivo de texto')
  return readTimingsText(extensionOf(item.source.name), text, draft)
}

/** Label of a failure: "«a.xml»: …" for a file, "«x.zip» › «a.xml»: …" for an entry. */
function failure(item: Item, reason: string): string {
  return `${item.label}: ${reason}.`
}

/**
 * The songs of the chosen files, each with the recording and the timings found beside it, and
 * one text for every file that gives nothing. `audioBytes`: whether recordings inside ZIPs are
 * taken out here (the web) or left for the host to copy (the desktop).
 */
export function readImport(sources: readonly ImportSource[], options: { audioBytes: boolean }): ImportReading {
  const failures: string[] = []
  const items = itemsOf(sources, options.audioBytes, failures)
  const songs: ImportedSong[] = []
  const paired = new Set<Item>()
  for (const item of items.filter(i => i.kind === 'song')) {
    const bytes = item.source.bytes
    const result = bytes
      ? parseSongFile(item.source.name, bytes)
      : { error: `«${baseName(item.source.name)}»: es demasiado grande para ser un canto (${formatMegabytes(item.source.size)}; como máximo ${formatMegabytes(SONG_FILE_LIMIT)}).` }
    if ('error' in result) {
      failures.push(item.prefix + result.error)
      continue
    }
    const partners = items.filter(other => other.key === item.key && other.kind !== 'song')
    for (const draft of result.songs) {
      const imported: ImportedSong = { draft, file: item.label, timings: null, recording: null }
      if (result.songs.length === 1) {
        for (const partner of partners) {
          paired.add(partner)
          if (partner.kind === 'audio') imported.recording = recordingOf(partner)
          else {
            try {
              imported.timings = readTimings(partner, draft)
            }
            catch (error) {
              if (!(error instanceof SongFileError)) throw error
              failures.push(failure(partner, error.message))
            }
          }
        }
      }
      songs.push(imported)
    }
  }
  for (const item of items) {
    if (item.kind !== 'song' && !paired.has(item)) failures.push(failure(item, 'no hay un canto con el mismo nombre al que unirlo'))
  }
  if (songs.length > IMPORT_SONG_LIMIT) {
    return { songs: [], failures: [...failures, `Se eligieron ${songs.length} cantos; se pueden importar como máximo ${IMPORT_SONG_LIMIT} de una vez.`] }
  }
  return { songs, failures }
}

function recordingOf(item: Item): RecordingSource {
  const { name, path, entry, bytes } = item.source
  const type = AUDIO_TYPES[extensionOf(name)]!
  return { name: baseName(name), type, ...(path ? { path } : {}), ...(entry ? { entry } : {}), ...(bytes ? { bytes } : {}) }
}

/** One file of the export ZIP: a text, or a song's stored recording. */
export interface ExportEntry {
  name: string
  text?: string
  recordingOf?: string
}

// Characters no file system of a church's computers takes in a name.
// eslint-disable-next-line no-control-regex
const UNSAFE_NAME = /[\u0000-\u001f\\/:*?"<>|]+/g

function safeStem(title: string): string {
  const stem = title.replace(UNSAFE_NAME, '-').replace(/\s+/g, ' ').replace(/^[\s.]+|[\s.]+$/g, '').slice(0, 80)
  return stem || 'canto'
}

/** Every song as "Título.xml", with "Título.srt" and "Título.mp3" (its recording's type) beside it. */
export function libraryExportEntries(songs: readonly Song[], createdIn: string): ExportEntry[] {
  const taken = new Set<string>()
  const entries: ExportEntry[] = []
  for (const song of songs) {
    const base = safeStem(song.title)
    let stem = base
    for (let n = 2; taken.has(stem.toLowerCase()); n++) stem = `${base} (${n})`
    taken.add(stem.toLowerCase())
    entries.push({ name: `${stem}.xml`, text: writeOpenLyrics(song, song.updatedAt, createdIn) })
    if (song.timings) entries.push({ name: `${stem}.srt`, text: writeSongSrt(song.timings) })
    if (song.recording) entries.push({ name: `${stem}.${extensionOf(song.recording.file) || 'mp3'}`, recordingOf: song.id })
  }
  return entries
}
