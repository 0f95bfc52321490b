// A host file read in parts: what is asked for, what comes back, and what is refused.
import { describe, expect, it } from 'vitest'
import { FileTooLarge, formatSize, isMissingTrack, readInParts, type FilePart } from '../../../app/utils/trackRead'

/** A stand-in host answering parts of `file` (swapped for `next` after `swapAfter` reads). */
function host(file: Uint8Array, next?: { after: number, file: Uint8Array }) {
  const asked: [number, number][] = []
  const read = async (first: number, last: number): Promise<FilePart> => {
    asked.push([first, last])
    const now = next && asked.length > next.after ? next.file : file
    return { bytes: now.slice(first, last + 1), size: now.length }
  }
  return { read, asked }
}
const bytes = (n: number, seed = 0) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + seed) % 256)
const contents = async (blob: Blob) => new Uint8Array(await blob.arrayBuffer())

describe('readInParts', () => {
  it.each([
    ['a file smaller than a part, in one read', 10, [[0, 15]]],
    ['a file of exactly one part', 16, [[0, 15]]],
    ['a file of several parts, the last one short', 40, [[0, 15], [16, 31], [32, 47]]],
    ['an empty file', 0, [[0, 15]]],
  ] as const)('reads %s', async (_name, size, asked) => {
    const file = bytes(size)
    const h = host(file)
    const blob = await readInParts(h.read, { type: 'audio/mpeg', partBytes: 16 })
    expect(h.asked).toEqual(asked)
    expect(blob.type).toBe('audio/mpeg')
    expect(await contents(blob)).toEqual(file)
  })

  it('lets each part\'s bytes go once they are in the Blob, the Blob keeping its own copy', async () => {
    const file = bytes(40)
    const given: Uint8Array<ArrayBuffer>[] = []
    const read = async (first: number, last: number): Promise<FilePart> => {
      given.push(file.slice(first, last + 1))
      return { bytes: given.at(-1)!, size: file.length }
    }
    const blob = await readInParts(read, { type: 'audio/mpeg', partBytes: 16 })
    expect(given.map(b => b.buffer.detached)).toEqual([true, true, true])
    expect(await contents(blob)).toEqual(file)
  })

  it('refuses a file over the limit after its first part, naming its size', async () => {
    const h = host(bytes(64))
    const refused = readInParts(h.read, { type: 'audio/mpeg', partBytes: 16, limit: 63 })
    await expect(refused).rejects.toBeInstanceOf(FileTooLarge)
    await expect(refused).rejects.toThrow('La pista local es demasiado grande para ser una pista de himno (64 bytes; como máximo 63 bytes).')
    expect(h.asked).toEqual([[0, 15]])
  })

  it('reads a file replaced while it was read again from its start, and gives the new one whole', async () => {
    const replacement = bytes(50, 3)
    const h = host(bytes(40), { after: 1, file: replacement })
    expect(await contents(await readInParts(h.read, { type: 'audio/mpeg', partBytes: 16 }))).toEqual(replacement)
    expect(h.asked.map(([first]) => first)).toEqual([0, 16, 0, 16, 32, 48])
  })

  it('fails when the file keeps changing, instead of mixing two files', async () => {
    let size = 40
    const read = async (first: number, last: number): Promise<FilePart> => ({ bytes: bytes(size).slice(first, last + 1), size: size++ })
    await expect(readInParts(read, { type: 'audio/mpeg', partBytes: 16 })).rejects.toThrow('La pista local cambió mientras se leía.')
  })

  it('passes the host\'s refusal on as it is', async () => {
    const read = async (): Promise<FilePart> => { throw 'Audios locales no disponibles' }
    await expect(readInParts(read, { type: 'audio/mpeg' })).rejects.toBe('Audios locales no disponibles')
  })
})

describe('formatSize', () => {
  it.each([
    [512, '512 bytes'],
    [870 * 1024, '870 KB'],
    [3.84 * 1024 ** 2, '3,8 MB'],
    [100 * 1024 ** 2, '100 MB'],
    [1.5 * 1024 ** 3, '1,5 GB'],
  ])('%d bytes: %s', (n, text) => {
    expect(formatSize(n)).toBe(text)
  })
})

describe('isMissingTrack', () => {
  it.each([
    ['Audios locales no disponibles', true],
    ['Archivo no encontrado: /x/cantado/219.mp3', true],
    ['Error leyendo pista de audio /x/cantado/219.mp3: Permission denied', false],
    ['La pista local es demasiado grande para ser una pista de himno (1,5 GB; como máximo 100 MB).', false],
  ])('%s: %s', (text, missing) => {
    expect(isMissingTrack(text)).toBe(missing)
  })
})
