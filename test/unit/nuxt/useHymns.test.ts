import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { registerEndpoint } from '@nuxt/test-utils/runtime'
import { createError } from 'h3'
import { clearNuxtData, useRuntimeConfig, useState } from '#imports'
import { useHymns } from '~/composables/useHymns'
import { invoke } from '~/utils/host'
import type { Hymn, HymnCatalogue } from '~/utils/catalogue'
import type { AudioStatus } from '~/utils/audioPack'
import { audioStatus } from '../support/audioStatus'

vi.mock('~/utils/host', async (importOriginal) => {
  const original = await importOriginal<typeof import('~/utils/host')>()
  return { ...original, invoke: vi.fn() }
})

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
    expect(first.hymnsData.value.generatedAt).toBe(catalogue.generatedAt)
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

  it.each([
    [7, 7],
    ['7', undefined],
    [8, undefined],
  ])('getHymnByNumber(%j) finds %s', async (number, expected) => {
    const { getHymnByNumber } = await loadedHymns()
    expect(getHymnByNumber(number)?.id).toBe(expected)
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
    const { error, hymns, getHymnById, getHymnByNumber } = useHymns()
    await vi.waitFor(() => expect(error.value).toBeTruthy())
    expect(catalogueRequests).toBe(requests)
    expect(hymns.value).toEqual([])
    expect(getHymnById('7')).toBeUndefined()
    expect(getHymnByNumber(7)).toBeUndefined()
  })
})

describe('useHymns remote addresses', () => {
  let original = ''
  beforeEach(() => {
    original = useRuntimeConfig().public.audioBase as string
  })
  afterEach(() => {
    useRuntimeConfig().public.audioBase = original
  })

  it.each([
    ['blanks and commas are encoded', 'https://a.example', 7, 'cantado', undefined, 'https://a.example/cantado/007%20-%20Dios%2C%20el%20Senor.mp3'],
    ['no file name: three-digit number', 'https://a.example', 5, 'instrumental', 5, 'https://a.example/instrumental/005.mp3'],
    ['no file name and no number', 'https://a.example', 5, 'acapella', undefined, 'https://a.example/acapella/000.mp3'],
    ['a base ending in a slash doubles it', 'https://a.example/', 12, 'cantado', 12, 'https://a.example//cantado/012%20-%20Luz.mp3'],
    ['an empty base uses the default', '', 5, 'cantado', 1234, 'https://audio.orvela.example/cantado/1234.mp3'],
  ] as const)('%s', async (_name, base, id, rendition, number, expected) => {
    useRuntimeConfig().public.audioBase = base
    const { audioUrl, getHymnById } = await loadedHymns()
    expect(audioUrl(getHymnById(id), rendition, number)).toBe(expected)
  })
})

describe('useHymns local tracks', () => {
  const status = () => useState<AudioStatus | null>('audio-pack-status')
  const invokeMock = vi.mocked(invoke)
  const created: Blob[] = []

  beforeEach(() => {
    window.__ORVELA_HOST__ = {} as NonNullable<Window['__ORVELA_HOST__']>
    invokeMock.mockReset()
    created.length = 0
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      created.push(blob as Blob)
      return `blob:test/${created.length}`
    })
  })
  afterEach(() => {
    delete window.__ORVELA_HOST__
    status().value = null
    vi.restoreAllMocks()
  })

  it.each([
    ['outside the desktop host', false, audioStatus(1839)],
    ['before the status is known', true, null],
    ['with no tracks installed', true, audioStatus(0)],
  ])('gives null without a host call %s', async (_name, desktop, value) => {
    if (!desktop) delete window.__ORVELA_HOST__
    status().value = value
    const { loadHymnAudioBlobUrl, isDesktopHost } = useHymns()
    expect(isDesktopHost.value).toBe(desktop)
    expect(await loadHymnAudioBlobUrl(record(5, ''), 'cantado', 5)).toBeNull()
    expect(invokeMock).not.toHaveBeenCalled()
  })

  it.each([
    ['a byte array', Uint8Array.from([0x49, 0x44, 0x33, 0xff])],
    ['an array of numbers', [0x49, 0x44, 0x33, 0xff]],
  ])('turns %s into an audio/mpeg object URL', async (_name, answer) => {
    status().value = audioStatus(1839)
    invokeMock.mockResolvedValue(answer)
    const { loadHymnAudioBlobUrl } = useHymns()
    expect(await loadHymnAudioBlobUrl(record(7, '007 - Dios, el Senor.mp3'), 'acapella', 7)).toBe('blob:test/1')
    expect(invokeMock).toHaveBeenCalledWith('read_hymn_audio', { hymnType: 'acapella', filename: '007 - Dios, el Senor.mp3' })
    expect(created[0]!.type).toBe('audio/mpeg')
    expect([...new Uint8Array(await created[0]!.arrayBuffer())]).toEqual([0x49, 0x44, 0x33, 0xff])
  })

  it('asks for the zero-padded file name when the record has none', async () => {
    status().value = audioStatus(3)
    invokeMock.mockResolvedValue([1])
    await useHymns().loadHymnAudioBlobUrl(record(5, ''), 'instrumental', 5)
    expect(invokeMock).toHaveBeenCalledWith('read_hymn_audio', { hymnType: 'instrumental', filename: '005.mp3' })
  })

  it.each([
    ['a host error', () => invokeMock.mockRejectedValue('No se encontró el archivo')],
    // The bridge hands over whatever the host sent, so the answer may lie outside the contract.
    ['an unexpected answer', () => invokeMock.mockResolvedValue({ bytes: 1 } as unknown as Uint8Array)],
  ])('warns and gives null on %s', async (_name, arrange) => {
    status().value = audioStatus(3)
    arrange()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    expect(await useHymns().loadHymnAudioBlobUrl(record(5, ''), 'cantado', 5)).toBeNull()
    expect(warn).toHaveBeenCalledWith('[useHymnAudio] No se pudo leer pista local (cantado/005.mp3):', expect.anything())
    expect(created).toHaveLength(0)
  })
})
