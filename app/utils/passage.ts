// A Bible passage as both builds give it: the desktop host reads it from SWORD, the web build
// from the Reina-Valera 1909 converted at build time. The passage travels as an OSIS reference
// ("John.3.16-John.3.18,John.3.20"); here it is read, checked against a versification with the
// same Spanish texts the host gives, and named for people ("Juan 3:16-18, 20"). No Vue.
import { BOOK_NAMES } from './bibleBooks'

/** A Bible as the host lists it; `problem` says why it cannot be read (locked, damaged...). */
export interface BibleVersion {
  /** SWORD's module name, what a read takes ("spaRV1909eb"). */
  id: string
  abbreviation: string
  name: string
  language: string
  problem: string | null
}

export interface PassageVerse {
  /** OSIS book name ("John"). */
  book: string
  chapter: number
  verse: number
  text: string
}

export interface PassageText {
  version: BibleVersion
  verses: PassageVerse[]
}

/** One end of a part: a book alone, a chapter, or a verse. */
interface PassagePoint {
  book: string
  chapter?: number
  verse?: number
}

export interface PassagePart {
  start: PassagePoint
  end: PassagePoint
}

/** Chapters and verses of a Bible: for each OSIS book in order, the verses of each chapter. */
export interface Versification {
  books: { osis: string, verses: number[] }[]
}

/** Most verses one passage may hold, as on the host. */
const MAX_PASSAGE_VERSES = 1000

/** The book's Spanish name, or its OSIS name when it has none here. */
export function bookName(osis: string): string {
  return BOOK_NAMES[osis] ?? osis
}

const POINT = /^(\d?[A-Za-z][A-Za-z0-9]{0,15})(?:\.(\d{1,9})(?:\.(\d{1,9}))?)?$/

/** The parts of an OSIS reference, or null when it is not one. */
export function parseOsis(osis: string): PassagePart[] | null {
  if (!osis || osis.length > 1000) return null
  const parts: PassagePart[] = []
  for (const piece of osis.split(',')) {
    const ends = piece.split('-')
    if (ends.length > 2) return null
    const points: PassagePoint[] = []
    for (const text of ends) {
      const m = POINT.exec(text)
      if (!m) return null
      points.push({ book: m[1]!, ...(m[2] ? { chapter: Number(m[2]) } : {}), ...(m[3] ? { verse: Number(m[3]) } : {}) })
    }
    parts.push({ start: points[0]!, end: points[1] ?? points[0]! })
  }
  return parts.length > 50 ? null : parts
}

/** The OSIS form of `parts` again. */
export function osisOf(parts: PassagePart[]): string {
  const point = (p: PassagePoint) => [p.book, p.chapter, p.verse].filter(x => x !== undefined).join('.')
  return parts.map(({ start, end }) => (samePoint(start, end) ? point(start) : `${point(start)}-${point(end)}`)).join(',')
}

function samePoint(a: PassagePoint, b: PassagePoint) {
  return a.book === b.book && a.chapter === b.chapter && a.verse === b.verse
}

function countText(n: number, one: string, many: string) {
  return `${n} ${n === 1 ? one : many}`
}

function placeText(book: string, chapter?: number, verse?: number) {
  return `${bookName(book)}${chapter ? ` ${chapter}` : ''}${chapter && verse ? `:${verse}` : ''}`
}

interface Place {
  book: number
  chapter: number
  verse: number
}

/** The first verse a start point names, or the last an end point names; or the host's text saying why not. */
function locate(v11n: Versification, point: PassagePoint, isEnd: boolean, version: string): Place | string {
  const book = v11n.books.findIndex(b => b.osis === point.book)
  if (book < 0) return BOOK_NAMES[point.book] ? `${bookName(point.book)} no está en la Biblia ${version}.` : `El libro «${point.book}» no existe.`
  const chapters = v11n.books[book]!.verses
  if (point.chapter !== undefined && (point.chapter < 1 || point.chapter > chapters.length))
    return `${bookName(point.book)} tiene ${countText(chapters.length, 'capítulo', 'capítulos')}: no hay capítulo ${point.chapter}.`
  const chapter = point.chapter ?? (isEnd ? chapters.length : 1)
  const verses = chapters[chapter - 1] ?? 0
  if (point.verse !== undefined && (point.verse < 1 || point.verse > verses))
    return `${placeText(point.book, chapter)} tiene ${countText(verses, 'versículo', 'versículos')}: no hay versículo ${point.verse}.`
  return { book, chapter, verse: point.verse ?? (isEnd ? verses : 1) }
}

function ordinalOf(v11n: Versification, at: Place) {
  let n = 0
  for (let b = 0; b < at.book; b++) for (const v of v11n.books[b]!.verses) n += v
  const verses = v11n.books[at.book]!.verses
  for (let c = 1; c < at.chapter; c++) n += verses[c - 1]!
  return n + at.verse
}

/**
 * Every verse of `parts` in order as [book, chapter, verse], or the Spanish text naming what does
 * not exist in `v11n` (the host's texts, `version` naming the Bible).
 */
export function resolvePassage(v11n: Versification, parts: PassagePart[], version: string): { verses: [string, number, number][] } | { problem: string } {
  const spans: [Place, Place][] = []
  let total = 0
  for (const part of parts) {
    const first = locate(v11n, part.start, false, version)
    if (typeof first === 'string') return { problem: first }
    const last = locate(v11n, part.end, true, version)
    if (typeof last === 'string') return { problem: last }
    const from = ordinalOf(v11n, first)
    const to = ordinalOf(v11n, last)
    if (to < from) {
      const name = (p: Place) => placeText(v11n.books[p.book]!.osis, p.chapter, p.verse)
      return { problem: `El final del pasaje (${name(last)}) va antes de su comienzo (${name(first)}).` }
    }
    total += to - from + 1
    if (total > MAX_PASSAGE_VERSES) return { problem: `El pasaje es demasiado largo: el máximo es ${MAX_PASSAGE_VERSES} versículos.` }
    spans.push([first, last])
  }
  const verses: [string, number, number][] = []
  for (const [first, last] of spans) {
    let { book, chapter, verse } = first
    for (;;) {
      const chapters = v11n.books[book]!.verses
      verses.push([v11n.books[book]!.osis, chapter, verse])
      if (book === last.book && chapter === last.chapter && verse === last.verse) break
      if (verse < chapters[chapter - 1]!) verse++
      else if (chapter < chapters.length) [chapter, verse] = [chapter + 1, 1]
      else [book, chapter, verse] = [book + 1, 1, 1]
    }
  }
  return { verses }
}

/** How people write the passage: "Juan 3:16-18", "Apocalipsis 21:1-4, 22:5", "Salmos 23". */
export function passageLabel(parts: PassagePart[]): string {
  let out = ''
  let last: PassagePoint | null = null
  for (const { start, end } of parts) {
    const sameBook = last?.book === start.book
    if (last) out += ', '
    if (!sameBook) out += bookName(start.book)
    if (start.chapter !== undefined) {
      const sameChapter = sameBook && last!.chapter === start.chapter && start.verse !== undefined && last!.verse !== undefined
      if (sameChapter) out += `${start.verse}`
      else out += `${sameBook ? '' : ' '}${start.chapter}${start.verse !== undefined ? `:${start.verse}` : ''}`
    }
    if (!samePoint(start, end)) {
      const tail = `${end.chapter ?? ''}${end.verse !== undefined ? `:${end.verse}` : ''}`
      if (end.book !== start.book) out += ` - ${bookName(end.book)}${tail ? ` ${tail}` : ''}`
      else if (end.chapter !== start.chapter) out += `-${tail}`
      else out += `-${end.verse}`
    }
    last = end
  }
  return out
}
