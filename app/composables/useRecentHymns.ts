// Recently played hymns, newest first, unique by id, at most 30; kept in local
// storage under "orvela_recent_hymns_v1". Storage failures never reach the user.
import { useState } from '#imports'
import { readStored, writeStored } from '~/utils/storage'

export interface RecentHymn {
  id: number
  number: number
  title: string
  /** Epoch milliseconds of the last playback start. */
  playedAt: number
}

const RECENT_HYMNS_KEY = 'orvela_recent_hymns_v1'
const RECENT_HYMNS_LIMIT = 30

function hasNumericId(entry: unknown): entry is RecentHymn {
  return typeof entry === 'object' && entry !== null && typeof (entry as { id?: unknown }).id === 'number'
}

function loadStored(): RecentHymn[] {
  const text = readStored(RECENT_HYMNS_KEY)
  if (!text) return []
  try {
    const parsed: unknown = JSON.parse(text)
    return Array.isArray(parsed) ? parsed.filter(hasNumericId).slice(0, RECENT_HYMNS_LIMIT) : []
  }
  catch {
    return []
  }
}

function store(list: RecentHymn[]) {
  writeStored(RECENT_HYMNS_KEY, JSON.stringify(list))
}

export function useRecentHymns() {
  const recent = useState<RecentHymn[]>('recent-hymns', () => [])

  if (import.meta.client && recent.value.length === 0) {
    const stored = loadStored()
    if (stored.length > 0) recent.value = stored
  }

  function add(hymn: { id: number, number: number, title: string }) {
    if (typeof hymn?.id !== 'number' || Number.isNaN(hymn.id)) return
    const entry: RecentHymn = { id: hymn.id, number: hymn.number, title: hymn.title, playedAt: Date.now() }
    const list = [entry, ...recent.value.filter(e => e.id !== hymn.id)].slice(0, RECENT_HYMNS_LIMIT)
    recent.value = list
    store(list)
  }

  function clear() {
    recent.value = []
    store([])
  }

  return { recent, add, clear }
}
