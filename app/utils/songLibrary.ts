// The song library as the page uses it, whichever place keeps it (the desktop host's database or
// the browser's IndexedDB): one interface, and the pure steps around it (new records, what the
// import asks about titles already there, the list's filter). No Vue.
import type { Song, SongDraft, SongTimings } from './song'
import type { ImportedSong, RecordingSource } from './songArchive'
import { foldText } from './text'

/** A song handed to the library to keep, with a new recording to copy in when there is one. */
export interface SongSave {
  song: Omit<Song, 'updatedAt'>
  recording?: RecordingSource | null
}

export interface SavedSongs {
  songs: Song[]
  refused: { id: string, error: string }[]
}

export interface SongStore {
  /** `notice`: what the user must be told about how the library was opened. */
  list: () => Promise<{ songs: Song[], notice: string | null }>
  /** Every song that can be taken is kept in one go; a song whose recording cannot is refused. */
  save: (items: SongSave[]) => Promise<SavedSongs>
  remove: (ids: string[]) => Promise<void>
  /** The stored recording of a song, ready for the audio element. */
  recording: (song: Song) => Promise<Blob>
}

/** Media types of what the audio element plays, from a file's first bytes; null when not audio. */
export function sniffAudio(head: Uint8Array): { type: string, extension: string } | null {
  const at = (text: string, from = 0) => [...text].every((c, i) => head[from + i] === c.charCodeAt(0))
  if (at('ID3')) return { type: 'audio/mpeg', extension: 'mp3' }
  if (at('OggS')) return { type: 'audio/ogg', extension: 'ogg' }
  if (at('fLaC')) return { type: 'audio/flac', extension: 'flac' }
  if (at('RIFF') && at('WAVE', 8)) return { type: 'audio/wav', extension: 'wav' }
  if (at('ftyp', 4)) return { type: 'audio/mp4', extension: 'm4a' }
  if (head.length >= 2 && head[0] === 0xFF && (head[1]! & 0xE0) === 0xE0) {
    if ((head[1]! & 0xF6) === 0xF0) return { type: 'audio/aac', extension: 'aac' }
    if ((head[1]! & 0x06) !== 0) return { type: 'audio/mpeg', extension: 'mp3' }
  }
  return null
}

export function notAudioText(name: string): string {
  return `«${name}» no es una grabación que se pueda reproducir (MP3, OGG/Opus, M4A/AAC, FLAC o WAV).`
}

/** A new library record for a draft. */
function newSong(draft: SongDraft, id: string, now: string, timings: SongTimings | null = null): Omit<Song, 'updatedAt'> {
  return { id, ...draft, timings, recording: null, createdAt: now }
}

/** The titles the library already has, folded, each with its song. */
export function titleIndex(songs: readonly Song[]): Map<string, Song> {
  const index = new Map<string, Song>()
  for (const song of songs) {
    const key = foldText(song.title.trim())
    if (!index.has(key)) index.set(key, song)
  }
  return index
}

export type DuplicateChoice = 'replace' | 'keep-both' | 'skip'

/**
 * What an import saves: new songs as they come; a song whose title is already there as chosen:
 * "Reemplazar" keeps the song's place (its id, its creation, and its recording and timings
 * unless the file brings its own), "Conservar ambos" adds it beside, "Omitir" leaves it out.
 */
export function importSaves(
  imported: readonly ImportedSong[],
  existing: ReadonlyMap<string, Song>,
  choose: (song: ImportedSong, same: Song) => DuplicateChoice,
  newId: () => string,
  now: string,
): SongSave[] {
  const saves: SongSave[] = []
  for (const item of imported) {
    const same = existing.get(foldText(item.draft.title.trim()))
    const choice = same ? choose(item, same) : 'keep-both'
    if (choice === 'skip') continue
    if (choice === 'replace' && same) {
      saves.push({
        song: { ...same, ...item.draft, timings: item.timings ?? same.timings, recording: item.recording ? null : same.recording },
        recording: item.recording,
      })
      continue
    }
    saves.push({ song: newSong(item.draft, newId(), now, item.timings), recording: item.recording })
  }
  return saves
}

/** The folded text the list's filter and search look through: title, author and every line. */
export function songSearchText(song: Pick<Song, 'title' | 'author' | 'parts'>): string {
  return foldText([song.title, song.author, ...song.parts.flatMap(p => p.lines)].join('\n'))
}

/** Songs in title order, as the list shows them. */
export function sortSongs(songs: readonly Song[]): Song[] {
  return [...songs].sort((a, b) => foldText(a.title).localeCompare(foldText(b.title), 'es') || a.id.localeCompare(b.id))
}
