// Hymn search: query parsing, filtering, ranking and highlighting.
// Pure functions over catalogue records; the list page wires them to reactive state.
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

// Folded texts are derived once per hymn record; the catalogue never changes during a page load.
interface FoldedHymn {
  title: string
  lyrics: string
  searchable: string
  /** The lyrics' printed lines as bare words, each line " w1 w2 … " with a space either side. */
  lines: string[]
  /** The same words in one run, lines joined, with a space either side. */
  words: string
  /** The lines the hymn opens with, as bare words: its first verse's, and the part sung first. */
  firstLines: string[]
}
const foldedCache = new WeakMap<object, FoldedHymn>()

/** All verse texts of a hymn in catalogue order, joined by single spaces (line breaks kept). */
export function lyricsText(hymn: SearchableHymn): string {
  const parts: string[] = []
  for (const verse of hymn.verses ?? []) {
    for (const c of verse.contents) parts.push(c.content)
  }
  return parts.join(' ')
}

function folded(hymn: SearchableHymn): FoldedHymn {
  let entry = foldedCache.get(hymn)
  if (!entry) {
    const title = foldText(hymn.title)
    const lyrics = foldText(lyricsText(hymn))
    const reference = foldText(hymn.bibleReference ?? '')
    // Line by line from each part: the joined lyrics run one part's last line into the next one's first.
    const lines = (hymn.verses ?? []).flatMap(v => v.contents.flatMap(c => foldText(c.content).split(LINE_BREAK)))
      .map(bareWords).filter(Boolean).map(line => ` ${line} `)
    entry = {
      title, lyrics, searchable: `${title} ${lyrics} ${reference}`, lines, words: ` ${lines.map(l => l.trim()).join(' ')} `, firstLines: firstLines(hymn),
    }
    foldedCache.set(hymn, entry)
  }
  return entry
}

/**
 * Fold the hymns' texts ahead of the first search, a slice at a time while the browser is idle,
 * so that no single task holds the page. Returns a function that stops the work.
 */
export function prepareSearch(hymns: readonly SearchableHymn[], idle: (task: () => void) => void, slice = 40): () => void {
  let at = 0
  let stopped = false
  const step = () => {
    if (stopped) return
    const end = Math.min(at + slice, hymns.length)
    for (; at < end; at++) folded(hymns[at]!)
    if (at < hymns.length) idle(step)
  }
  idle(step)
  return () => { stopped = true }
}

/** The first line of the first verse (the first part when no verse is numbered 1) and of the part sung first, as bare words. */
function firstLines(hymn: SearchableHymn): string[] {
  const verses = hymn.verses ?? []
  const first = (verses.find(v => v.number === 1) ?? verses[0])?.contents[0]?.content
  const opening = hymn.sequence?.[0]
  const sungFirst = opening && verses.find(v => v.id === opening.verseId)?.contents.find(c => c.id === opening.verseContentId)?.content
  const lines = [first, sungFirst].filter((t): t is string => !!t).map(t => bareWords(foldText(t).split(LINE_BREAK)[0]!))
  return [...new Set(lines.filter(Boolean))]
}

const LINE_BREAK = /[\r\n\u2028\u2029]/
const NON_WORD = /[^a-z0-9]+/

/** The words of a folded text, punctuation dropped, joined by single spaces. */
function bareWords(text: string): string {
  return text.split(NON_WORD).filter(Boolean).join(' ')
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

function isWordCode(code: number): boolean {
  return (code >= 48 && code <= 57) // 0-9
    || (code >= 65 && code <= 90) // A-Z
    || (code >= 97 && code <= 122) // a-z
    || code === 95 // _
}

// Same answer as a regular expression's \b at index i (outside the text counts as non-word).
function isBoundary(text: string, i: number): boolean {
  const before = i > 0 && isWordCode(text.charCodeAt(i - 1))
  const after = i < text.length && isWordCode(text.charCodeAt(i))
  return before !== after
}

function occursAtWordStart(text: string, term: string): boolean {
  for (let i = text.indexOf(term); i >= 0; i = text.indexOf(term, i + 1)) {
    if (isBoundary(text, i)) return true
  }
  return false
}

/** Non-overlapping whole-word occurrences, counted the way a global /\bterm\b/ match would. */
function countWholeWords(text: string, term: string): number {
  let count = 0
  let i = text.indexOf(term)
  while (i >= 0) {
    if (isBoundary(text, i) && isBoundary(text, i + term.length)) {
      count++
      i = text.indexOf(term, i + term.length)
    }
    else {
      i = text.indexOf(term, i + 1)
    }
  }
  return count
}

const PHRASE_SCORE = 20000
const PHRASE_AT_LINE_START_SCORE = 5000

/**
 * A query of two or more words found as a whole phrase in the lyrics, punctuation and line
 * breaks aside: a line the user remembers finds its hymn. More when the phrase starts a line.
 */
function phraseScore(hymn: SearchableHymn, phrase: string): number {
  const words = bareWords(phrase)
  if (!words.includes(' ')) return 0
  const entry = folded(hymn)
  if (!entry.words.includes(` ${words} `)) return 0
  const atLineStart = entry.lines.some(line => line.startsWith(` ${words} `))
  return PHRASE_SCORE + (atLineStart ? PHRASE_AT_LINE_START_SCORE : 0)
}

function scoreHymn(hymn: SearchableHymn, phrase: string, rankTerms: readonly string[]): number {
  const { title, lyrics } = folded(hymn)
  let score = phraseScore(hymn, phrase)
  if (title === phrase) score += 100000
  else if (title.startsWith(phrase)) score += 50000
  else if (title.includes(phrase)) score += 30000

  let titleTerms = 0
  for (const term of rankTerms) {
    if (occursAtWordStart(title, term)) titleTerms++
    score += 300 * countWholeWords(lyrics, term)
  }
  return score + titleTerms * (10000 + 2000)
}

// A line typed in full finds the hymn it opens before those where it goes on.
const FIRST_LINE_EQUAL_SCORE = 20000

/**
 * How a hymn's opening answers a phrase of two or more words (one word is no phrase): 2 when its
 * title is the phrase, 1 when its title or one of its first lines begins with it, in whole words
 * (hymnals index first lines as well as titles), else 0. Ranks come before scores; the bonus rewards a first
 * line that is the whole phrase.
 */
function openingRank(hymn: SearchableHymn, phrase: string): { rank: number, bonus: number } {
  const words = bareWords(phrase)
  if (!words.includes(' ')) return { rank: 0, bonus: 0 }
  const { title, firstLines: lines } = folded(hymn)
  if (title === phrase) return { rank: 2, bonus: 0 }
  const onFirstLine = lines.some(line => `${line} `.startsWith(`${words} `))
  return { rank: onFirstLine || title.startsWith(phrase) ? 1 : 0, bonus: lines.includes(words) ? FIRST_LINE_EQUAL_SCORE : 0 }
}

/** Best matches first; equal scores keep number order. An empty query lists by number. */
export function rankHymns<H extends SearchableHymn>(hymns: readonly H[], query: string): H[] {
  if (!query.trim()) return hymns.slice().sort((a, b) => a.number - b.number)
  const phrase = parseQuery(query).phrase
  const terms = phrase.split(' ').filter(w => w && !STOP_WORDS.has(w))
  return hymns
    .map((hymn) => {
      const { rank, bonus } = openingRank(hymn, phrase)
      return { hymn, rank, score: scoreHymn(hymn, phrase, terms) + bonus }
    })
    .sort((a, b) => b.rank - a.rank || b.score - a.score || a.hymn.number - b.hymn.number)
    .map(s => s.hymn)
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
