// Hymn audio: the remote address of a track, and the local track read through the host.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useRuntimeConfig, useState } from '#imports'
import { useHymnAudio } from '~/composables/useHymnAudio'
import { invoke } from '~/utils/host'
import type { Hymn } from '~/utils/catalogue'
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
const records = [record(5, ''), record(7, '007 - Dios, el Senor.mp3'), record(12, '012 - Luz.mp3')]
const localUrl = async (...args: Parameters<ReturnType<typeof useHymnAudio>['loadHymnAudio']>) =>
  (await useHymnAudio().loadHymnAudio(...args))?.url ?? null

describe('remote addresses', () => {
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
    const { audioUrl } = useHymnAudio()
    expect(audioUrl(records.find(h => h.id === id), rendition, number)).toBe(expected)
  })
})

describe('local tracks', () => {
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
    expect(useHymnAudio().isDesktopHost.value).toBe(desktop)
    expect(await localUrl(record(5, ''), 'cantado', 5)).toBeNull()
    expect(invokeMock).not.toHaveBeenCalled()
  })

  it.each([
    ['a byte array', Uint8Array.from([0x49, 0x44, 0x33, 0xff])],
    ['an array of numbers', [0x49, 0x44, 0x33, 0xff]],
  ])('turns %s into an audio/mpeg object URL', async (_name, answer) => {
    status().value = audioStatus(1839)
    invokeMock.mockResolvedValue(answer)
    expect(await localUrl(record(7, '007 - Dios, el Senor.mp3'), 'acapella', 7)).toBe('blob:test/1')
    expect(invokeMock).toHaveBeenCalledWith('read_hymn_audio', { hymnType: 'acapella', filename: '007 - Dios, el Senor.mp3' })
    expect(created[0]!.type).toBe('audio/mpeg')
    expect([...new Uint8Array(await created[0]!.arrayBuffer())]).toEqual([0x49, 0x44, 0x33, 0xff])
  })

  it('asks for the zero-padded file name when the record has none', async () => {
    status().value = audioStatus(3)
    invokeMock.mockResolvedValue([1])
    await localUrl(record(5, ''), 'instrumental', 5)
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
    expect(await localUrl(record(5, ''), 'cantado', 5)).toBeNull()
    expect(warn).toHaveBeenCalledWith('[useHymnAudio] No se pudo leer pista local (cantado/005.mp3):', expect.anything())
    expect(created).toHaveLength(0)
  })
})
