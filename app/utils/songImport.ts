// One song file in, its songs out: OpenLyrics (.xml), ChordPro (.cho, .chopro, .chordpro, .pro,
// .crd) and plain text (.txt: the first line is the title, parts as in the editor). A file gives
// all its songs or an error that names it: nothing in between. Pure.
import { SongFileError, namePartsInOrder, splitWrittenParts } from './song'
import type { SongDraft } from './song'
import { readChordPro } from './songChordPro'
import { readOpenLyrics } from './songOpenLyrics'
import { decodeSongText, textLines } from './songText'

export type SongFileResult = { songs: SongDraft[] } | { error: string }

/** No song file comes near this; larger ones are refused before they are read. */
export const SONG_FILE_LIMIT = 2 * 1024 * 1024

const CHORDPRO = ['cho', 'chopro', 'chordpro', 'pro', 'crd']
export const SONG_EXTENSIONS = ['xml', ...CHORDPRO, 'txt']

/** The last segment of a path, whichever separator it uses. */
export function baseName(path: string): string {
  return path.split(/[\\/]/).pop() ?? path
}

/** "Cuán Grande.cho" → "cho" (lower case); "" without a dot. */
export function extensionOf(fileName: string): string {
  const name = baseName(fileName)
  const dot = name.lastIndexOf('.')
  return dot <= 0 ? '' : name.slice(dot + 1).toLowerCase()
}

/** "Cuán Grande.cho" → "Cuán Grande". */
export function stemOf(fileName: string): string {
  const name = baseName(fileName)
  const dot = name.lastIndexOf('.')
  return dot <= 0 ? name : name.slice(0, dot)
}

/** 52428800 → "50 MB", 1572864 → "1,5 MB". */
export function formatMegabytes(bytes: number): string {
  const mb = bytes / (1024 * 1024)
  return `${(mb >= 10 ? Math.round(mb) : Math.round(mb * 10) / 10).toString().replace('.', ',')} MB`
}

function readPlainText(text: string): SongDraft {
  const lines = textLines(text)
  const at = lines.findIndex(line => line.trim() !== '')
  if (at < 0) throw new SongFileError('está vacío')
  const title = lines[at]!.trim()
  const { parts, order } = namePartsInOrder(splitWrittenParts(lines.slice(at + 1)))
  if (parts.length === 0) throw new SongFileError('el canto no tiene letra')
  return { title, author: '', copyright: '', parts, order }
}

function readSong(fileName: string, text: string): SongDraft {
  const extension = extensionOf(fileName)
  if (extension === 'xml') return readOpenLyrics(text)
  if (CHORDPRO.includes(extension)) return readChordPro(text, stemOf(fileName))
  return readPlainText(text)
}

/** The songs of one file, or why it gives none ("«name»: reason."). */
export function parseSongFile(fileName: string, bytes: Uint8Array): SongFileResult {
  const name = baseName(fileName)
  const fail = (reason: string) => ({ error: `«${name}»: ${reason}.` })
  if (!SONG_EXTENSIONS.includes(extensionOf(name))) {
    return fail('no es un archivo de cantos (OpenLyrics .xml, ChordPro .cho/.chopro/.chordpro/.pro/.crd o texto .txt)')
  }
  if (bytes.length > SONG_FILE_LIMIT) {
    return fail(`es demasiado grande para ser un canto (${formatMegabytes(bytes.length)}; como máximo ${formatMegabytes(SONG_FILE_LIMIT)})`)
  }
  const text = decodeSongText(bytes)
  if (text === null) return fail('no es un archivo de texto')
  try {
    return { songs: [readSong(name, text)] }
  }
  catch (error) {
    if (error instanceof SongFileError) return fail(error.message)
    // Whatever else went wrong stays inside this file.
    console.warn('[songImport]', name, error)
    return fail('no se pudo leer')
  }
}
