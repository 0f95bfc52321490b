// The church's own songs for every page of one load: the list, the notice of how the library was
// opened, and the actions (save, delete with undo, import with the duplicate question, export of
// everything). On the desktop the host keeps them; in the browser, IndexedDB.
import { strToU8, zipSync } from 'fflate'
import type { Zippable } from 'fflate'
import { useRuntimeConfig, useState } from '#imports'
import { chooseSavePath, invoke, isDesktopHost, open } from '~/utils/host'
import type { Song } from '~/utils/song'
import { libraryExportEntries, readImport } from '~/utils/songArchive'
import type { ImportedSong, ImportSource, RecordingSource } from '~/utils/songArchive'
import { desktopSongStore, readChosenFile } from '~/utils/songDesktopStore'
import { importSaves, sortSongs, titleIndex } from '~/utils/songLibrary'
import type { DuplicateChoice, SavedSongs, SongSave, SongStore } from '~/utils/songLibrary'
import { webSongStore } from '~/utils/songWebStore'
import { foldText } from '~/utils/text'

let store: SongStore | null = null
function songStore(): SongStore {
  store ??= isDesktopHost() ? desktopSongStore() : webSongStore()
  return store
}

export interface ImportReport {
  imported: number
  failures: string[]
}

const IMPORT_EXTENSIONS = ['xml', 'cho', 'chopro', 'chordpro', 'pro', 'crd', 'txt', 'zip', 'srt', 'lrc', 'mp3', 'ogg', 'oga', 'opus', 'm4a', 'aac', 'flac', 'wav']
const AUDIO_EXTENSIONS = ['mp3', 'ogg', 'oga', 'opus', 'm4a', 'aac', 'flac', 'wav']

/** Files chosen in the browser's own picker; null when nothing was chosen. */
function pickInBrowser(accept: string, multiple: boolean): Promise<File[] | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input')
    input.type = 'file'
    input.accept = accept
    input.multiple = multiple
    input.addEventListener('change', () => resolve(input.files && input.files.length > 0 ? [...input.files] : null))
    input.addEventListener('cancel', () => resolve(null))
    input.click()
  })
}

async function sourcesOf(files: File[]): Promise<ImportSource[]> {
  return await Promise.all(files.map(async file => ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })))
}

function today(): string {
  return new Date().toISOString().slice(0, 10)
}

function download(blob: Blob, name: string) {
  const url = URL.createObjectURL(blob)
  const link = document.createElement('a')
  link.href = url
  link.download = name
  link.click()
  URL.revokeObjectURL(url)
}

export function useSongLibrary() {
  const songs = useState<Song[]>('own-songs', () => [])
  const loaded = useState<boolean>('own-songs-loaded', () => false)
  const notice = useState<string | null>('own-songs-notice', () => null)
  const error = useState<string | null>('own-songs-error', () => null)
  const createdIn = `Orvela Zorvana ${String(useRuntimeConfig().public.version ?? '')}`.trim()

  async function refresh() {
    try {
      const listed = await songStore().list()
      songs.value = sortSongs(listed.songs)
      notice.value = listed.notice
      error.value = null
    }
    catch (e) {
      error.value = String(e instanceof Error ? e.message : e)
    }
    finally {
      loaded.value = true
    }
  }

  async function load() {
    if (!loaded.value) await refresh()
  }

  function merge(saved: Song[]) {
    const byId = new Map(songs.value.map(s => [s.id, s]))
    for (const song of saved) byId.set(song.id, song)
    songs.value = sortSongs([...byId.values()])
  }

  async function save(items: SongSave[]): Promise<SavedSongs> {
    const result = await songStore().save(items)
    merge(result.songs)
    return result
  }

  /** Deletes at once; the answer puts the songs back as they were (their recordings too). */
  async function remove(ids: string[]): Promise<() => Promise<void>> {
    const gone = songs.value.filter(s => ids.includes(s.id))
    await songStore().remove(ids)
    songs.value = songs.value.filter(s => !ids.includes(s.id))
    return async () => {
      await save(gone.map(song => ({ song })))
    }
  }

  /** The user's chosen song files (and ZIPs, recordings, timings), read; null when none was chosen. */
  async function chooseImport(): Promise<ImportSource[] | null> {
    if (!isDesktopHost()) {
      const files = await pickInBrowser(IMPORT_EXTENSIONS.map(e => `.${e}`).join(','), true)
      return files ? await sourcesOf(files) : null
    }
    const chosen = await open({ multiple: true, title: 'Importar cantos', filters: [{ name: 'Cantos', extensions: IMPORT_EXTENSIONS }] })
    const paths = chosen === null ? [] : Array.isArray(chosen) ? chosen : [chosen]
    if (paths.length === 0) return null
    return await Promise.all(paths.map(async (path) => {
      const name = path.split('/').pop() ?? path
      const audio = AUDIO_EXTENSIONS.includes(name.split('.').pop()?.toLowerCase() ?? '')
      // Recordings are copied by the host from where they are; everything else is read here.
      return audio ? { name, path } : { name, path, bytes: await readChosenFile(path) }
    }))
  }

  /**
   * Imports the sources: every song that reads is saved in one go, a title already in the library
   * is asked about (`ask`), and each file that gives nothing is named with its reason.
   */
  async function importSources(sources: ImportSource[], ask: (song: ImportedSong, same: Song, remaining: number) => Promise<DuplicateChoice>): Promise<ImportReport> {
    const reading = readImport(sources, { audioBytes: !isDesktopHost() })
    const choices = new Map<ImportedSong, DuplicateChoice>()
    const existing = titleIndex(songs.value)
    const repeated = reading.songs.filter(item => existing.has(foldText(item.draft.title.trim())))
    for (const [i, item] of repeated.entries()) {
      choices.set(item, await ask(item, existing.get(foldText(item.draft.title.trim()))!, repeated.length - i - 1))
    }
    const saves = importSaves(reading.songs, existing, item => choices.get(item) ?? 'keep-both', () => crypto.randomUUID(), new Date().toISOString())
    if (saves.length === 0) return { imported: 0, failures: reading.failures }
    const saved = await save(saves)
    return { imported: saved.songs.length, failures: [...reading.failures, ...saved.refused.map(r => r.error)] }
  }

  /** A recording chosen for one song; null when none was chosen. */
  async function chooseRecording(): Promise<RecordingSource | null> {
    if (isDesktopHost()) {
      const chosen = await open({ title: 'Añadir grabación', filters: [{ name: 'Audio', extensions: AUDIO_EXTENSIONS }] })
      const path = Array.isArray(chosen) ? chosen[0] : chosen
      if (!path) return null
      return { name: path.split('/').pop() ?? path, type: '', path }
    }
    const files = await pickInBrowser('audio/*', false)
    if (!files) return null
    return { name: files[0]!.name, type: files[0]!.type, bytes: new Uint8Array(await files[0]!.arrayBuffer()) }
  }

  /** Every song in one ZIP; answers where it went (the desktop) or its name (a download), null when cancelled. */
  async function exportAll(): Promise<string | null> {
    const name = `cantos-propios-${today()}.zip`
    const entries = libraryExportEntries(songs.value, createdIn)
    if (isDesktopHost()) {
      const path = await chooseSavePath(name)
      if (!path) return null
      return await invoke('export_songs', { path, files: entries })
    }
    const files: Zippable = {}
    for (const entry of entries) {
      if (entry.text !== undefined) files[entry.name] = strToU8(entry.text)
      const song = entry.recordingOf ? songs.value.find(s => s.id === entry.recordingOf) : undefined
      // Audio does not shrink: stored as it is.
      if (song) files[entry.name] = [new Uint8Array(await (await songStore().recording(song)).arrayBuffer()), { level: 0 }]
    }
    download(new Blob([zipSync(files) as Uint8Array<ArrayBuffer>], { type: 'application/zip' }), name)
    return name
  }

  /** The recording of `song`, from the store. */
  const recording = (song: Song): Promise<Blob> => songStore().recording(song)

  async function recordingUrl(song: Song): Promise<string> {
    return URL.createObjectURL(await recording(song))
  }

  return { songs, loaded, notice, error, load, refresh, save, remove, chooseImport, importSources, chooseRecording, exportAll, recording, recordingUrl }
}
