// The song library of the web build: IndexedDB in the user's browser, through idb. Songs and their
// recordings (as Blobs) live in two stores written in one transaction, so a save is kept whole or
// not at all. A deleted song's recording stays until the library is next opened, so that undoing
// the delete finds it.
import { openDB } from 'idb'
import type { DBSchema, IDBPDatabase } from 'idb'
import type { Song } from './song'
import { notAudioText, sniffAudio } from './songLibrary'
import type { SavedSongs, SongSave, SongStore } from './songLibrary'

interface SongDb extends DBSchema {
  songs: { key: string, value: Song }
  recordings: { key: string, value: Blob }
}

const SONG_DB_NAME = 'orvela-cantos'

function randomSuffix(): string {
  return Math.floor(Math.random() * 0x1_0000_0000).toString(16).padStart(8, '0')
}

async function open(name: string): Promise<IDBPDatabase<SongDb>> {
  return await openDB<SongDb>(name, 1, {
    upgrade(db) {
      db.createObjectStore('songs', { keyPath: 'id' })
      db.createObjectStore('recordings')
    },
  })
}

async function removeOrphans(db: IDBPDatabase<SongDb>) {
  const tx = db.transaction(['songs', 'recordings'], 'readwrite')
  const used = new Set((await tx.objectStore('songs').getAll()).map(s => s.recording?.file).filter(Boolean))
  for (const key of await tx.objectStore('recordings').getAllKeys()) {
    if (!used.has(key)) await tx.objectStore('recordings').delete(key)
  }
  await tx.done
}

export function webSongStore(name = SONG_DB_NAME, now: () => Date = () => new Date()): SongStore {
  let ready: Promise<IDBPDatabase<SongDb>> | null = null
  const db = () => {
    ready ??= open(name).then(async (opened) => {
      await removeOrphans(opened)
      return opened
    })
    return ready
  }

  async function save(items: SongSave[]): Promise<SavedSongs> {
    const refused: SavedSongs['refused'] = []
    const kept: { song: Song, blob: Blob | null }[] = []
    const at = now().toISOString()
    for (const { song, recording } of items) {
      let blob: Blob | null = null
      // A plain copy: what the page hands over may be reactive, which IndexedDB cannot clone.
      let record: Song = JSON.parse(JSON.stringify({ ...song, updatedAt: at })) as Song
      if (recording?.bytes) {
        const kind = sniffAudio(recording.bytes.subarray(0, 16))
        if (!kind) {
          refused.push({ id: song.id, error: notAudioText(recording.name) })
          continue
        }
        blob = new Blob([recording.bytes as Uint8Array<ArrayBuffer>], { type: kind.type })
        record = { ...record, recording: { file: `${song.id}-${randomSuffix()}.${kind.extension}`, type: kind.type, name: recording.name, size: recording.bytes.length } }
      }
      kept.push({ song: record, blob })
    }
    const d = await db()
    const tx = d.transaction(['songs', 'recordings'], 'readwrite')
    const songs = tx.objectStore('songs')
    const out: Song[] = []
    for (const { song, blob } of kept) {
      const before = await songs.get(song.id)
      const record = before ? { ...song, createdAt: before.createdAt } : song
      if (blob) await tx.objectStore('recordings').put(blob, record.recording!.file)
      else if (record.recording && !(await tx.objectStore('recordings').getKey(record.recording.file))) {
        refused.push({ id: song.id, error: `La grabación de «${song.title}» ya no está en la biblioteca.` })
        continue
      }
      await songs.put(record)
      out.push(record)
    }
    await tx.done
    return { songs: out, refused }
  }

  return {
    async list() {
      return { songs: await (await db()).getAll('songs'), notice: null }
    },
    save,
    async remove(ids) {
      const tx = (await db()).transaction('songs', 'readwrite')
      for (const id of ids) await tx.store.delete(id)
      await tx.done
    },
    async recording(song) {
      const blob = song.recording ? await (await db()).get('recordings', song.recording.file) : undefined
      if (!blob) throw new Error('El canto no tiene grabación.')
      return blob
    },
  }
}
