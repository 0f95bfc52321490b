import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { clearNuxtState } from '#imports'
import { usePreferredRendition } from '~/composables/usePreferredRendition'
import { useRecentHymns, useShownRecents } from '~/composables/useRecentHymns'
import { useSongLibrary } from '~/composables/useSongLibrary'
import type { Song } from '~/utils/song'

// Each test starts a fresh "page load": shared state cleared, storage emptied.
beforeEach(() => {
  clearNuxtState(['preferred-rendition', 'preferred-rendition-restored', 'recent-hymns', 'own-songs', 'own-songs-loaded'])
  localStorage.clear()
})
afterEach(() => {
  vi.restoreAllMocks()
  vi.useRealTimers()
})

describe('usePreferredRendition', () => {
  it.each([
    ['instrumental', 'instrumental'],
    ['acapella', 'acapella'],
    ['cantado', 'cantado'],
    ['Cantado', 'cantado'],
    ['karaoke', 'cantado'],
    [' instrumental', 'cantado'],
    [null, 'cantado'],
  ])('restores the stored %j as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem('orvela-modo', stored)
    expect(usePreferredRendition().preferred.value).toBe(expected)
  })

  it('restores once per page load, so a later choice is not undone', () => {
    localStorage.setItem('orvela-modo', 'instrumental')
    expect(usePreferredRendition().preferred.value).toBe('instrumental')
    usePreferredRendition().setPreferred('cantado')
    localStorage.setItem('orvela-modo', 'acapella') // e.g. written by another window
    expect(usePreferredRendition().preferred.value).toBe('cantado')
  })

  it('stores the chosen rendition as plain text', () => {
    usePreferredRendition().setPreferred('acapella')
    expect(localStorage.getItem('orvela-modo')).toBe('acapella')
  })

  it('keeps the choice for the page load when storage refuses it', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError')
    })
    const { preferred, setPreferred } = usePreferredRendition()
    expect(() => setPreferred('instrumental')).not.toThrow()
    expect(preferred.value).toBe('instrumental')
  })
})

describe('useRecentHymns', () => {
  const hymn = (id: number) => ({ id, number: id, title: `Himno ${id}` })
  const stored = () => JSON.parse(localStorage.getItem('orvela_recent_hymns_v1') ?? 'null')

  it('moves a hymn played again to the front with its new time', () => {
    vi.useFakeTimers({ now: 1_000 })
    const { recent, add } = useRecentHymns()
    add(hymn(5))
    vi.setSystemTime(2_000)
    add(hymn(9))
    vi.setSystemTime(3_000)
    add(hymn(5))
    expect(recent.value).toEqual([
      { id: 5, number: 5, title: 'Himno 5', playedAt: 3_000 },
      { id: 9, number: 9, title: 'Himno 9', playedAt: 2_000 },
    ])
    expect(stored()).toEqual(recent.value)
  })

  it('keeps at most 30 entries, dropping the oldest', () => {
    const { recent, add } = useRecentHymns()
    for (let id = 1; id <= 31; id++) add(hymn(id))
    expect(recent.value).toHaveLength(30)
    expect(recent.value[0]!.id).toBe(31)
    expect(recent.value.some(e => e.id === 1)).toBe(false)
    expect(stored()).toHaveLength(30)
  })

  it.each([
    ['40 valid entries are cut to the first 30', JSON.stringify(Array.from({ length: 40 }, (_, i) => ({ ...hymn(i + 1), playedAt: i }))), Array.from({ length: 30 }, (_, i) => i + 1)],
    ['entries without a numeric id are dropped', JSON.stringify([hymn(3), { id: '4' }, null, 7, hymn(8)]), [3, 8]],
    ['text that is not JSON', '{oops', []],
    ['JSON that is not a list', '{"id":3}', []],
  ])('loads the stored history: %s', (_name, text, ids) => {
    localStorage.setItem('orvela_recent_hymns_v1', text)
    expect(useRecentHymns().recent.value.map(e => e.id)).toEqual(ids)
  })

  it('ignores a hymn without a numeric id', () => {
    const { recent, add } = useRecentHymns()
    add({ id: '5', number: 5, title: 'x' } as unknown as ReturnType<typeof hymn>)
    add({ id: Number.NaN, number: 5, title: 'x' })
    expect(recent.value).toEqual([])
    expect(localStorage.getItem('orvela_recent_hymns_v1')).toBeNull()
  })

  it('clears the list and the stored copy, which a later call then loads', () => {
    const first = useRecentHymns()
    first.add(hymn(5))
    first.clear()
    expect(first.recent.value).toEqual([])
    expect(localStorage.getItem('orvela_recent_hymns_v1')).toBe('[]')
    expect(useRecentHymns().recent.value).toEqual([])
  })

  it('still updates the list when storage refuses the write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError')
    })
    const { recent, add } = useRecentHymns()
    expect(() => add(hymn(5))).not.toThrow()
    expect(recent.value.map(e => e.id)).toEqual([5])
  })
})

describe('own songs among the recent items', () => {
  const hymn = (id: number) => ({ id, number: id, title: `Himno ${id}` })
  const stored = () => JSON.parse(localStorage.getItem('orvela_recent_hymns_v1') ?? 'null') as unknown[]
  // What every earlier version reads from the stored list: objects with a numeric id.
  const hymnsOnlyReader = (list: unknown[]) => list.filter(e => typeof e === 'object' && e !== null && typeof (e as { id?: unknown }).id === 'number')

  it('are kept beside the hymns, newest first, a hymn and a song of the same id apart', () => {
    vi.useFakeTimers({ now: 1_000 })
    const { recent, add, addSong } = useRecentHymns()
    add(hymn(5))
    vi.setSystemTime(2_000)
    addSong({ id: '5', title: 'Coro de la casa' })
    vi.setSystemTime(3_000)
    add(hymn(9))
    vi.setSystemTime(4_000)
    addSong({ id: '5', title: 'Coro de la casa' })
    expect(recent.value).toEqual([
      { kind: 'song', id: '5', title: 'Coro de la casa', playedAt: 4_000 },
      { id: 9, number: 9, title: 'Himno 9', playedAt: 3_000 },
      { id: 5, number: 5, title: 'Himno 5', playedAt: 1_000 },
    ])
    expect(stored()).toEqual(recent.value)
  })

  it('leave the hymns\' entries as a reader of hymns alone reads them', () => {
    const { add, addSong } = useRecentHymns()
    add(hymn(5))
    addSong({ id: 'c0ffee', title: 'Coro' })
    add(hymn(9))
    expect(hymnsOnlyReader(stored())).toEqual([
      { id: 9, number: 9, title: 'Himno 9', playedAt: expect.any(Number) },
      { id: 5, number: 5, title: 'Himno 5', playedAt: expect.any(Number) },
    ])
  })

  it.each([
    ['a song entry', { kind: 'song', id: 'c0ffee', title: 'Coro', playedAt: 7 }, ['c0ffee']],
    ['one without a title', { kind: 'song', id: 'c0ffee', playedAt: 7 }, []],
    ['one with an empty id', { kind: 'song', id: '', title: 'Coro', playedAt: 7 }, []],
    ['a text id of another kind', { kind: 'passage', id: 'JHN.3.16', title: 'Juan 3:16', playedAt: 7 }, []],
  ])('loads %s beside today\'s hymn entries', (_name, entry, songIds) => {
    localStorage.setItem('orvela_recent_hymns_v1', JSON.stringify([{ ...hymn(3), playedAt: 1 }, entry]))
    expect(useRecentHymns().recent.value.map(e => e.id)).toEqual([3, ...songIds])
  })

  it('shows a song by its title in the library, and not once the library has lost it', () => {
    const song = (id: string, title: string) => ({ id, title, author: '', copyright: '', parts: [], order: [], timings: null, recording: null, createdAt: '', updatedAt: '' }) as Song
    const { add, addSong } = useRecentHymns()
    addSong({ id: 'gone', title: 'Borrado' })
    addSong({ id: 'kept', title: 'Título de antes' })
    add(hymn(12))
    const shown = useShownRecents()
    const library = useSongLibrary()
    // Before the library is read, the entries as stored.
    expect(shown.value.map(e => [e.badge, e.title, e.to])).toEqual([
      ['12', 'Himno 12', '/online/12'], ['Propio', 'Título de antes', '/cantos/canto?id=kept'], ['Propio', 'Borrado', '/cantos/canto?id=gone'],
    ])
    library.songs.value = [song('kept', 'Título de ahora')]
    library.loaded.value = true
    expect(shown.value.map(e => [e.badge, e.title])).toEqual([['12', 'Himno 12'], ['Propio', 'Título de ahora']])
  })
})
