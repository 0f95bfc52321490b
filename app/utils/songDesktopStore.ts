// The song library of the desktop program: the host's database, through its commands. Recordings
// never cross the bridge on the way in: the host copies them from the file (or the ZIP entry)
// the user chose.
import { invoke, readPart } from './host'
import { readInParts, type PartReader } from './trackRead'
import type { StoredSong } from './song'
import type { SongStore } from './songLibrary'

function asBytes(value: Uint8Array | number[]): Uint8Array<ArrayBuffer> {
  return value instanceof Uint8Array ? value as Uint8Array<ArrayBuffer> : Uint8Array.from(value)
}

export function desktopSongStore(): SongStore {
  return {
    async list() {
      return await invoke('list_songs')
    },
    async save(items) {
      const songs: StoredSong[] = items.map(({ song, recording }) => ({
        ...song,
        recordingSource: recording?.path ? { path: recording.path, ...(recording.entry ? { entry: recording.entry } : {}) } : null,
      }))
      return await invoke('save_songs', { songs })
    },
    async remove(ids) {
      await invoke('delete_songs', { ids })
    },
    // Read in parts, as hymn tracks are: a long recording never crosses into the page whole.
    async recording(song) {
      const read: PartReader = (first, last) => readPart('read_song_recording', { id: song.id }, first, last)
      return await readInParts(read, { type: song.recording?.type ?? 'audio/mpeg' })
    },
  }
}

/** A file the user chose, whole, from the host. */
export async function readChosenFile(path: string): Promise<Uint8Array> {
  return asBytes(await invoke('read_song_file', { path }))
}
