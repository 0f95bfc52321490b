import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { registerEndpoint } from '@nuxt/test-utils/runtime'
import { createError } from 'h3'
import { clearNuxtData } from '#imports'
import { useHymns } from '~/composables/useHymns'
import type { Hymn, HymnCatalogue } from '~/utils/catalogue'

function record(id: number, mp3Filename: string): Hymn {
  return {
    id, number: id, title: `Himno ${id}`, mp3Url: '', mp3UrlInstr: '', mp3Filename,
    hasAcapella: true, verses: [], sequence: [], hasSrt: true,
  }
}

const catalogue: HymnCatalogue = {
  generatedAt: '2026-01-01T00:00:00.000Z',
  hymns: [record(5, ''), record(7, '007 - Dios, el Senor.mp3'), record(12, '012 - Luz.mp3')],
}
let catalogueRequests = 0
// Statuses the next requests fail with, in order.
const failures: number[] = []
registerEndpoint('/data/himnos.json', () => {
  catalogueRequests++
  const status = failures.shift()
  if (status) throw createError({ statusCode: status })
  return catalogue
})

async function loadedHymns() {
  const service = useHymns()
  await vi.waitFor(() => expect(service.hymns.value).toHaveLength(3))
  return service
}

describe('useHymns catalogue', () => {
  it('loads the catalogue once and shares it between callers', async () => {
    clearNuxtData('himnos-data')
    catalogueRequests = 0
    const first = await loadedHymns()
    const second = useHymns()
    expect(second.hymns.value).toHaveLength(3)
    expect(first.pending.value).toBe(false)
    expect(catalogueRequests).toBe(1)
  })

  it.each([
    ['007', 7],
    [' 7 ', 7],
    [7, 7],
    ['0x7', 7],
    ['abc', undefined],
    ['', undefined],
  ])('getHymnById(%j) finds %s', async (id, expected) => {
    const { getHymnById } = await loadedHymns()
    expect(getHymnById(id)?.id).toBe(expected)
  })
})

describe('useHymns catalogue failures', () => {
  beforeEach(() => {
    clearNuxtData('himnos-data')
    catalogueRequests = 0
    failures.length = 0
  })
  afterEach(() => {
    failures.length = 0
    clearNuxtData('himnos-data')
  })

  it.each([503, 500, 429, 408])('retries once after status %s', async (status) => {
    failures.push(status)
    await loadedHymns()
    expect(catalogueRequests).toBe(2)
  })

  it.each([
    ['a status that is not retried', [404], 1],
    ['two failures in a row', [503, 502], 2],
  ])('gives up after %s', async (_name, statuses, requests) => {
    failures.push(...statuses)
    const { error, hymns, getHymnById } = useHymns()
    await vi.waitFor(() => expect(error.value).toBeTruthy())
    expect(catalogueRequests).toBe(requests)
    expect(hymns.value).toEqual([])
    expect(getHymnById('7')).toBeUndefined()
  })
})
