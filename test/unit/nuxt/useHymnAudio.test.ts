// Hymn audio: the remote address of a track, and the local track read through the host.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useRuntimeConfig, useState } from '#imports'
import { useHymnAudio } from '~/composables/useHymnAudio'
import { readPart } from '~/utils/host'
import type { Hymn } from '~/utils/catalogue'
import type { AudioStatus } from '~/utils/audioPack'
import { audioStatus } from '../support/audioStatus'

vi.mock('~/utils/host', async (importOriginal) => {
  const original = await importOriginal<typeof import('~/utils/host')>()
  return { ...original, readPart: vi.fn() }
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
  const invokeMock = vi.mocked(readPart)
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

  it('reads the track in parts into an audio/mpeg object URL', async () => {
    status().value = audioStatus(1839)
    const track = Uint8Array.from({ length: 6 * 1024 * 1024 }, (_, i) => i % 251)
    invokeMock.mockImplementation(async (_command, _args, first, last) => ({ bytes: track.slice(first, last + 1), size: track.length }))
    expect(await localUrl(record(7, '007 - Dios, el Senor.mp3'), 'acapella', 7)).toBe('blob:test/1')
    const args = { hymnType: 'acapella', filename: '007 - Dios, el Senor.mp3' }
    expect(invokeMock.mock.calls).toEqual([['read_hymn_audio', args, 0, 4194303], ['read_hymn_audio', args, 4194304, 8388607]])
    expect(created[0]!.type).toBe('audio/mpeg')
    expect(new Uint8Array(await created[0]!.arrayBuffer())).toEqual(track)
  })

  it('asks for the zero-padded file name when the record has none', async () => {
    status().value = audioStatus(3)
    invokeMock.mockResolvedValue({ bytes: Uint8Array.from([1]), size: 1 })
    await localUrl(record(5, ''), 'instrumental', 5)
    expect(invokeMock).toHaveBeenCalledWith('read_hymn_audio', { hymnType: 'instrumental', filename: '005.mp3' }, 0, 4194303)
  })

  it.each([
    ['a track missing from the library, with nothing to tell', () => invokeMock.mockRejectedValue('Archivo no encontrado: /x/cantado/005.mp3'), null],
    ['a host error', () => invokeMock.mockRejectedValue('Error leyendo pista de audio /x/cantado/005.mp3: Input/output error'),
      'Error leyendo pista de audio /x/cantado/005.mp3: Input/output error'],
    // A file named like a track that is far larger than one: only its first part is read.
    ['a file too large for a track', () => invokeMock.mockResolvedValue({ bytes: new Uint8Array(16), size: 1.5 * 1024 ** 3 }),
      'La pista local es demasiado grande para ser una pista de himno (1,5 GB; como máximo 100 MB).'],
  ])('warns, says why and gives null on %s', async (_name, arrange, why) => {
    status().value = audioStatus(3)
    arrange()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const told: string[] = []
    expect(await useHymnAudio().loadHymnAudio(record(5, ''), 'cantado', 5, text => told.push(text))).toBeNull()
    expect(told).toEqual(why ? [why] : [])
    expect(invokeMock).toHaveBeenCalledTimes(1)
    expect(warn).toHaveBeenCalledWith('[useHymnAudio] No se pudo leer pista local (cantado/005.mp3):', expect.anything())
    expect(created).toHaveLength(0)
  })
})
