// Recently played hymns and own songs, newest first, unique per item, at most 30; kept in local
// storage under "orvela_recent_hymns_v1". A hymn's entry is stored as it always was; a song's
// carries `kind: "song"` and the song's text id, which a reader of hymns alone (one with a numeric
// id) passes over. Storage failures never reach the user.
import { computed } from 'vue'
import { useState } from '#imports'
import { useSongLibrary } from '~/composables/useSongLibrary'
import { hymnPath } from '~/utils/routes'
import { SONG_BADGE, songPath } from '~/utils/songItem'
import { readStored, writeStored } from '~/utils/storage'

interface RecentHymn {
  id: number
  number: number
  title: string
  /** Epoch milliseconds of the last playback start. */
  playedAt: number
}

export interface RecentSong {
  kind: 'song'
  id: string
  /** The title when it was played; the list shows the library's own while it has the song. */
  title: string
  playedAt: number
}

export type RecentEntry = RecentHymn | RecentSong

const RECENT_HYMNS_KEY = 'orvela_recent_hymns_v1'
const RECENT_HYMNS_LIMIT = 30

function isRecentSong(entry: RecentEntry): entry is RecentSong {
  return 'kind' in entry && entry.kind === 'song' && typeof entry.id === 'string'
}

function readEntry(entry: unknown): entry is RecentEntry {
  if (typeof entry !== 'object' || entry === null) return false
  const e = entry as Partial<Record<keyof RecentSong, unknown>>
  if (typeof e.id === 'number') return true
  return e.kind === 'song' && typeof e.id === 'string' && e.id !== '' && typeof e.title === 'string' && typeof e.playedAt === 'number'
}

function loadStored(): RecentEntry[] {
  const text = readStored(RECENT_HYMNS_KEY)
  if (!text) return []
  try {
    const parsed: unknown = JSON.parse(text)
    return Array.isArray(parsed) ? parsed.filter(readEntry).slice(0, RECENT_HYMNS_LIMIT) : []
  }
  catch {
    return []
  }
}

function store(list: RecentEntry[]) {
  writeStored(RECENT_HYMNS_KEY, JSON.stringify(list))
}

const sameItem = (a: RecentEntry, b: RecentEntry) => a.id === b.id && isRecentSong(a) === isRecentSong(b)

export function useRecentHymns() {
  const recent = useState<RecentEntry[]>('recent-hymns', () => [])

  if (import.meta.client && recent.value.length === 0) {
    const stored = loadStored()
    if (stored.length > 0) recent.value = stored
  }

  function put(entry: RecentEntry) {
    const list = [entry, ...recent.value.filter(e => !sameItem(e, entry))].slice(0, RECENT_HYMNS_LIMIT)
    recent.value = list
    store(list)
  }

  function add(hymn: { id: number, number: number, title: string }) {
    if (typeof hymn?.id !== 'number' || Number.isNaN(hymn.id)) return
    put({ id: hymn.id, number: hymn.number, title: hymn.title, playedAt: Date.now() })
  }

  /** Records an own song shown or played. */
  function addSong(song: { id: string, title: string }) {
    if (typeof song?.id !== 'string' || song.id === '') return
    put({ kind: 'song', id: song.id, title: song.title, playedAt: Date.now() })
  }

  function clear() {
    recent.value = []
    store([])
  }

  return { recent, add, addSong, clear }
}

/** One line of the recent list as it is shown: what it opens, its badge (a hymn's number) and title. */
export interface ShownRecent {
  key: string
  to: string
  badge: string
  song: boolean
  title: string
  playedAt: number
}

/** The recent list as the list page shows it: a song no longer in the library is left out. */
export function useShownRecents() {
  const { recent } = useRecentHymns()
  const library = useSongLibrary()
  return computed(() => recent.value.flatMap<ShownRecent>((entry) => {
    if (!isRecentSong(entry)) {
      return [{ key: `hymn-${entry.id}`, to: hymnPath(entry.id), badge: String(entry.number), song: false, title: entry.title, playedAt: entry.playedAt }]
    }
    const song = library.songs.value.find(s => s.id === entry.id)
    if (!song && library.loaded.value) return []
    return [{ key: `song-${entry.id}`, to: songPath(entry.id), badge: SONG_BADGE, song: true, title: song?.title ?? entry.title, playedAt: entry.playedAt }]
  }))
}
