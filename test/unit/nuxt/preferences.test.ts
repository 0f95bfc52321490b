import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { clearNuxtState } from '#imports'
import { usePreferredRendition } from '~/composables/usePreferredRendition'
import { useRecentHymns } from '~/composables/useRecentHymns'

// Each test starts a fresh "page load": shared state cleared, storage emptied.
beforeEach(() => {
  clearNuxtState(['preferred-rendition', 'preferred-rendition-restored', 'recent-hymns'])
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
