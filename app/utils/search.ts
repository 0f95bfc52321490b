// Hymn search: query parsing, filtering and highlighting (the ranking is in searchRank.ts).
// Pure functions over catalogue records; the list page wires them to reactive state.
import { LINE_BREAK, folded } from './searchFolded'
import { foldText } from './text'

/** The fields of a catalogue hymn that the search reads. */
export interface SearchableHymn {
  id: number
  number: number
  title: string
  /** Absent in the list's own records: those are found by number, title and reference only. */
  verses?: ReadonlyArray<{ id?: number, number?: number, contents: ReadonlyArray<{ id?: number, content: string }> }>
  bibleReference?: string | null
  /** The sung order: its first step names the part the hymn opens with. */
  sequence?: ReadonlyArray<{ verseId: number, verseContentId: number }>
}

export interface ParsedQuery {
  numberQuery: string
  textQuery: string
  phrase: string
  isNumber: boolean
  terms: string[]
}

/** Half-open range [start, end) of characters in a displayed text. */
export type TextRange = [start: number, end: number]

export interface TextSegment {
  text: string
  marked: boolean
}

export const SEARCH_DEBOUNCE_MS = 500
export const PAGE_SIZE = 20
export const ERROR_FLASH_MS = 700

export const STOP_WORDS: ReadonlySet<string> = new Set([
  'el', 'la', 'los', 'las', 'un', 'una', 'unos', 'unas', 'de', 'del', 'a', 'al', 'y', 'o', 'u',
  'que', 'por', 'para', 'con', 'sin', 'sobre', 'entre', 'en', 'no', 'si', 'es', 'son', 'era',
  'fue', 'ser', 'estar', 'esta', 'estos', 'estas', 'este', 'eso', 'esa', 'ese', 'su', 'sus',
  'tu', 'tus', 'mi', 'mis', 'nuestro', 'nuestra', 'me', 'te', 'se', 'lo', 'le', 'les', 'nos',
  'os', 'mas', 'ya', 'pero', 'como', 'cuando', 'donde', 'quien', 'cual', 'muy', 'todo', 'toda',
  'todos', 'todas', 'uno', 'cada', 'desde', 'hacia', 'hasta',
])

export function parseQuery(raw: string): ParsedQuery {
  const text = foldText(raw).replace(/\s{2,}/g, ' ').trim()
  const slash = text.indexOf('/')
  const numberQuery = (slash < 0 ? text : text.slice(0, slash)).trim()
  const textQuery = slash < 0 ? '' : text.slice(slash + 1).trim()
  const phrase = textQuery || numberQuery
  return {
    numberQuery,
    textQuery,
    phrase,
    isNumber: /^[0-9]+$/.test(numberQuery),
    terms: phrase.split(' ').filter(Boolean),
  }
}

/** Up to three ASCII digits of the query, in order; the number the keypad shows. */
export function typedNumber(query: string): string {
  return query.replace(/[^0-9]/g, '').slice(0, 3)
}

/**
 * Enter opens the hymn of the typed number only when the query is a number and nothing else;
 * with any letter in it ("Hechos 22:2", "Jn 3", "salmo 23") Enter opens what the list shows
 * first, never a hymn the digits happen to spell.
 */
export function opensByNumber(query: string): boolean {
  return typedNumber(query) !== '' && !/\p{L}/u.test(query)
}

export function findExactHymn<H extends SearchableHymn>(hymns: readonly H[], typed: string): H | undefined {
  if (!typed) return undefined
  const n = Number(typed)
  return hymns.find(h => h.number === n)
}

/** Whether one more digit still names a hymn ("6" of "61"; not "62" past the last hymn, not a full keypad). */
export function numberCanGrow(hymns: readonly SearchableHymn[], typed: string): boolean {
  if (!typed) return false
  return Array.from({ length: 10 }, (_, d) => typedNumber(typed + d))
    .some(next => next !== typed && findExactHymn(hymns, next) !== undefined)
}

/** Words of the current phrase worth marking and scoring: stop words say nothing about a hymn. */
export function highlightWords(query: string): string[] {
  return parseQuery(query).phrase.split(' ').filter(w => w && !STOP_WORDS.has(w))
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\/-]/g, '\\$&')
}

/** Hymns that match the query, in their given order. An empty query keeps them all. */
export function filterHymns<H extends SearchableHymn>(hymns: readonly H[], query: string): H[] {
  if (!query.trim()) return hymns.slice()
  const q = parseQuery(query.trim())

  let numberTest: ((h: H) => boolean) | null = null
  if (q.isNumber) {
    const digits = q.numberQuery.replace(/^0+(?=.)/, '')
    if (digits.length >= 3) {
      const n = Number(digits)
      numberTest = h => h.number === n
    }
    else {
      numberTest = h => String(h.number).startsWith(digits)
    }
  }
  const numberOnly = numberTest !== null && q.textQuery === ''

  const inOrder = q.terms.length > 1 ? orderedTermsMatcher(q.terms) : null

  return hymns.filter((h) => {
    if (numberTest && !numberTest(h)) return false
    if (numberOnly || q.terms.length === 0) return true
    const text = folded(h).searchable
    if (text.includes(q.phrase)) return true
    return inOrder !== null && inOrder(text)
  })
}

function lineEndFrom(text: string, i: number): number {
  for (; i < text.length; i++) {
    const c = text.charCodeAt(i)
    if (c === 10 || c === 13 || c === 0x2028 || c === 0x2029) return i
  }
  return text.length
}

/**
 * Whether the terms occur in this order, literally, with nothing but a run of non-line-break
 * characters between them: the meaning of /t1.*t2.*t3/. Searched greedily (earliest
 * occurrence of each term, line by line), which keeps it linear where a backtracking
 * pattern slows down on common words.
 */
export function orderedTermsMatcher(terms: readonly string[]): (text: string) => boolean {
  if (terms.some(t => LINE_BREAK.test(t))) {
    // A term holding a line break itself spans lines; leave those rare queries to the pattern.
    const pattern = new RegExp(terms.map(escapeRegExp).join('.*'))
    return text => pattern.test(text)
  }
  return (text) => {
    for (let from = 0; from < text.length;) {
      const start = text.indexOf(terms[0]!, from)
      if (start < 0) return false
      const lineEnd = lineEndFrom(text, start)
      let at = start + terms[0]!.length
      let k = 1
      for (; k < terms.length; k++) {
        const next = text.indexOf(terms[k]!, at)
        if (next < 0) return false // no later occurrence at all, on this line or any other
        if (next >= lineEnd) break
        at = next + terms[k]!.length
      }
      if (k === terms.length) return true
      // The earliest start on this line left the most room: try the next line.
      from = lineEnd + 1
    }
    return false
  }
}

/**
 * Ranges of `text` to mark: every occurrence of any word, compared folded, merged where they
 * overlap or touch. Folding is done per character so the ranges point into the original text
 * even where folding changes a character's length.
 */
export function highlightRanges(text: string, words: readonly string[]): TextRange[] {
  const needles = words.filter(Boolean)
  if (!text || needles.length === 0) return []

  let foldedText = ''
  const origin: number[] = [] // index in `text` of the character each folded unit came from
  const originEnd: number[] = []
  for (let i = 0; i < text.length;) {
    const cp = text.codePointAt(i)!
    const width = cp > 0xFFFF ? 2 : 1
    const f = foldText(text.slice(i, i + width))
    for (let k = 0; k < f.length; k++) {
      origin.push(i)
      originEnd.push(i + width)
    }
    foldedText += f
    i += width
  }

  const found: TextRange[] = []
  for (const word of needles) {
    for (let i = foldedText.indexOf(word); i >= 0; i = foldedText.indexOf(word, i + 1)) {
      found.push([origin[i]!, originEnd[i + word.length - 1]!])
    }
  }
  found.sort((a, b) => a[0] - b[0] || a[1] - b[1])

  const merged: TextRange[] = []
  for (const r of found) {
    const last = merged[merged.length - 1]
    if (last && r[0] <= last[1]) last[1] = Math.max(last[1], r[1])
    else merged.push([r[0], r[1]])
  }
  return merged
}

/** The text cut into plain and marked pieces, ready to render. */
export function highlightSegments(text: string, words: readonly string[]): TextSegment[] {
  const segments: TextSegment[] = []
  let at = 0
  for (const [start, end] of highlightRanges(text, words)) {
    if (start > at) segments.push({ text: text.slice(at, start), marked: false })
    segments.push({ text: text.slice(start, end), marked: true })
    at = end
  }
  if (at < text.length || segments.length === 0) segments.push({ text: text.slice(at), marked: false })
  return segments
}
