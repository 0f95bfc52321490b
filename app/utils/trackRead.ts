// A file the host answers with (a hymn track, a song's recording) read in parts into a Blob. Each
// part becomes a Blob of its own as soon as it arrives, so the page's memory never holds more than
// one part of it, and a file larger than the caller allows is refused after its first part.

/** What one read of a part gives: its bytes (handed over: their buffer is emptied once copied) and the whole file's size. */
export interface FilePart {
  bytes: Uint8Array
  size: number
}

/** Reads the bytes from `first` to `last`, both included (cut at the end of the file). */
export type PartReader = (first: number, last: number) => Promise<FilePart>

/** A part this large holds a whole hymn track (2 to 8 MB), so a track takes one read. */
const PART_BYTES = 4 * 1024 * 1024
/** Larger than any recording of a hymn: a file this large named like a track is not one. */
export const TRACK_LIMIT_BYTES = 100 * 1024 * 1024

/** "850 KB", "3,8 MB", "1,5 GB". */
export function formatSize(bytes: number): string {
  const units: [number, string][] = [[1024 ** 3, 'GB'], [1024 ** 2, 'MB'], [1024, 'KB']]
  const [scale, unit] = units.find(([s]) => bytes >= s) ?? [1, 'bytes']
  const value = bytes / scale
  const shown = value >= 10 || scale === 1 ? Math.round(value) : Math.round(value * 10) / 10
  return `${String(shown).replace('.', ',')} ${unit}`
}

/**
 * The host's answers for a track the library does not hold: the player then simply goes to the
 * remote track, with nothing to tell. Any other failure is worth saying.
 */
export function isMissingTrack(text: string): boolean {
  return text === 'Audios locales no disponibles' || text.startsWith('Archivo no encontrado: ')
}

export class FileTooLarge extends Error {
  constructor(readonly size: number, readonly limit: number) {
    super(`La pista local es demasiado grande para ser una pista de himno (${formatSize(size)}; como máximo ${formatSize(limit)}).`)
    this.name = 'FileTooLarge'
  }
}

/**
 * The Blob holds its own copy of a part: the part's buffer is emptied at once, so its megabytes go
 * now instead of whenever the engine next collects (a plan stepped through hymns left one track's
 * worth of such garbage per change).
 */
function letGo(bytes: Uint8Array) {
  const buffer = bytes.buffer
  if (buffer instanceof ArrayBuffer && !buffer.detached && typeof buffer.transfer === 'function') buffer.transfer(0)
}

/**
 * The whole file as a Blob of `type`. A file whose size changes between parts was replaced while
 * it was read: it is read again from its start, once.
 */
export async function readInParts(read: PartReader, options: { type: string, limit?: number, partBytes?: number }): Promise<Blob> {
  const { type, limit = Number.POSITIVE_INFINITY, partBytes = PART_BYTES } = options
  for (let attempt = 0; ; attempt++) {
    const parts: Blob[] = []
    let size = 0
    let at = 0
    let replaced = false
    do {
      const part = await read(at, at + partBytes - 1)
      if (at === 0) {
        size = part.size
        if (size > limit) throw new FileTooLarge(size, limit)
      }
      else if (part.size !== size) {
        replaced = true
        break
      }
      if (part.bytes.length === 0) break
      parts.push(new Blob([part.bytes as Uint8Array<ArrayBuffer>], { type }))
      at += part.bytes.length
      letGo(part.bytes)
    } while (at < size)
    // A track of one part (most are) is that part itself, as a track read whole was.
    if (!replaced) return parts.length === 1 ? parts[0]! : new Blob(parts, { type })
    if (attempt > 0) throw new Error('La pista local cambió mientras se leía.')
  }
}
