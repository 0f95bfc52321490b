// The web build's Bible: the Reina-Valera 1909 converted at build time (scripts/data/build-bible.mjs)
// into one gzip file of JSON, read here into passages as the desktop host gives them. Pure.
import { parseOsis, resolvePassage, type BibleVersion, type PassageText, type Versification } from './passage'

export interface WebBible {
  version: Omit<BibleVersion, 'problem'>
  /** In order; each chapter's verses, "" for a verse the translation leaves empty. */
  books: { osis: string, name: string, chapters: string[][] }[]
}

/** The file's bytes as the Bible: gzip as built, or already inflated by a server that sent it so. */
export async function decodeWebBible(bytes: Uint8Array): Promise<WebBible> {
  let text: string
  if (bytes[0] === 0x1F && bytes[1] === 0x8B) {
    const stream = new Blob([bytes as Uint8Array<ArrayBuffer>]).stream().pipeThrough(new DecompressionStream('gzip'))
    text = await new Response(stream).text()
  }
  else {
    text = new TextDecoder().decode(bytes)
  }
  const bible = JSON.parse(text) as WebBible
  if (!Array.isArray(bible?.books) || typeof bible.version?.abbreviation !== 'string') throw new Error('not a Bible file')
  return bible
}

function webVersification(bible: WebBible): Versification {
  return { books: bible.books.map(b => ({ osis: b.osis, verses: b.chapters.map(c => c.length) })) }
}

/** The verses of an OSIS reference, or the text the host would give for it. */
export function readWebPassage(bible: WebBible, osis: string): PassageText | { problem: string } {
  const version = { ...bible.version, problem: null }
  const parts = parseOsis(osis)
  if (!parts) return { problem: `La referencia «${osis.slice(0, 40)}» no es válida.` }
  const resolved = resolvePassage(webVersification(bible), parts, version.abbreviation)
  if ('problem' in resolved) return resolved
  const books = new Map(bible.books.map(b => [b.osis, b]))
  const verses = resolved.verses.flatMap(([book, chapter, verse]) => {
    const text = books.get(book)?.chapters[chapter - 1]?.[verse - 1] ?? ''
    return text ? [{ book, chapter, verse, text }] : []
  })
  if (verses.length === 0) {
    const [book, chapter, verse] = resolved.verses[0]!
    const name = books.get(book)?.name ?? book
    return { problem: `La Biblia ${version.abbreviation} no trae el texto de ${name} ${chapter}:${verse}.` }
  }
  return { version, verses }
}
