// Ranking search results: how well each record answers the query, best first. What the query
// gives is worked out once per ranking; each record's texts come folded and counted ahead
// (searchFolded.ts), so scoring a record reads them rather than scanning its lyrics. Pure.
import { STOP_WORDS, parseQuery, type SearchableHymn } from './search'
import { bareWords, folded, type FoldedHymn } from './searchFolded'

/** What the ranking derives from a query once, before it scores any record. */
export interface RankQuery {
  phrase: string
  /** The phrase's words that score: stop words say nothing about a hymn. */
  terms: string[]
  /** Whether each term is a single whole word, whose count is looked up rather than scanned for. */
  termIsWord: boolean[]
  /** The phrase as bare words when it has two or more; '' otherwise (one word is no phrase). */
  words: string
  wordList: string[]
  /** A query for a number: only hymns answer it. */
  isNumber: boolean
}

export interface Scored<H> {
  hymn: H
  rank: number
  score: number
}

const WHOLE_WORD = /^[A-Za-z0-9_]+$/

export function rankQuery(query: string): RankQuery {
  const { phrase, isNumber } = parseQuery(query)
  const terms = phrase.split(' ').filter(w => w && !STOP_WORDS.has(w))
  const words = bareWords(phrase)
  const phraseWords = words.includes(' ')
  return {
    phrase,
    terms,
    termIsWord: terms.map(t => WHOLE_WORD.test(t)),
    words: phraseWords ? words : '',
    wordList: phraseWords ? words.split(' ') : [],
    isNumber,
  }
}

function isWordCode(code: number): boolean {
  return (code >= 48 && code <= 57) // 0-9
    || (code >= 65 && code <= 90) // A-Z
    || (code >= 97 && code <= 122) // a-z
    || code === 95 // _
}

// Same answer as a regular expression's \b at index i (outside the text counts as non-word).
export function isBoundary(text: string, i: number): boolean {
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
// A line typed in full finds the hymn it opens before those where it goes on.
const FIRST_LINE_EQUAL_SCORE = 20000
export const TITLE_IS_SCORE = 100000
export const TITLE_STARTS_SCORE = 50000
export const TITLE_HOLDS_SCORE = 30000
/** Per term found at the start of a word of the title. */
export const TITLE_TERM_SCORE = 10000 + 2000
/** Per whole-word occurrence of a term in the lyrics. */
export const WORD_SCORE = 300

/**
 * Ranks come before scores. A phrase of two or more words ranks a record 2 when its title is the
 * phrase, 1 when its title or one of its first lines begins with it, in whole words (hymnals
 * index first lines as well as titles); one word is no phrase and ranks nothing. This is the
 * title's part.
 */
export function titleRank(title: string, q: RankQuery): number {
  if (!q.words) return 0
  if (title === q.phrase) return 2
  return title.startsWith(q.phrase) ? 1 : 0
}

export function titleScore(title: string, q: RankQuery): number {
  let score = 0
  if (title === q.phrase) score += TITLE_IS_SCORE
  else if (title.startsWith(q.phrase)) score += TITLE_STARTS_SCORE
  else if (title.includes(q.phrase)) score += TITLE_HOLDS_SCORE
  for (const term of q.terms) {
    if (occursAtWordStart(title, term)) score += TITLE_TERM_SCORE
  }
  return score
}

/** Whole-word occurrences of the query's k-th term in the lyrics. */
export function wordCount(entry: FoldedHymn, q: RankQuery, k: number): number {
  const term = q.terms[k]!
  return q.termIsWord[k] ? entry.wordCounts.get(term) ?? 0 : countWholeWords(entry.lyrics, term)
}

/**
 * What a phrase gives through the lyrics, added to the title's `rank` and score: found whole
 * (punctuation and line breaks aside: a line the user remembers finds its hymn), more when it
 * starts a line; a first line that begins with it ranks 1, and one that is the whole phrase
 * scores more, unless the title already is the phrase. Only a record that holds every word of
 * the phrase gets anything here.
 */
export function addPhraseStanding(entry: FoldedHymn, q: RankQuery, standing: { rank: number, score: number }): void {
  if (!q.words || !q.wordList.every(w => entry.bareWords.has(w))) return
  const spaced = ` ${q.words} `
  if (entry.words.includes(spaced)) {
    standing.score += PHRASE_SCORE + (entry.lines.some(line => line.startsWith(spaced)) ? PHRASE_AT_LINE_START_SCORE : 0)
  }
  if (standing.rank === 2) return
  const { words } = q
  if (entry.firstLines.some(line => line.startsWith(words) && (line.length === words.length || line[words.length] === ' '))) standing.rank = 1
  if (entry.firstLines.includes(words)) standing.score += FIRST_LINE_EQUAL_SCORE
}

/** How well a record answers the query; `entry` is its folded form, when the caller holds it. */
export function scoreRecord<H extends SearchableHymn>(hymn: H, q: RankQuery, entry: FoldedHymn = folded(hymn)): Scored<H> {
  const scored = { hymn, rank: titleRank(entry.title, q), score: titleScore(entry.title, q) }
  for (let k = 0; k < q.terms.length; k++) scored.score += WORD_SCORE * wordCount(entry, q, k)
  addPhraseStanding(entry, q, scored)
  return scored
}

// Records without a number (own songs) come after the hymns they tie with, in their given order.
function numberOrder(a: number, b: number): number {
  if (Number.isNaN(a)) return Number.isNaN(b) ? 0 : 1
  return Number.isNaN(b) ? -1 : a - b
}

/** Best first; equal standing keeps number order. */
export function byStanding(a: Scored<SearchableHymn>, b: Scored<SearchableHymn>): number {
  return b.rank - a.rank || b.score - a.score || numberOrder(a.hymn.number, b.hymn.number)
}

/** Best matches first; equal scores keep number order. An empty query lists by number. */
export function rankHymns<H extends SearchableHymn>(hymns: readonly H[], query: string): H[] {
  if (!query.trim()) return hymns.slice().sort((a, b) => numberOrder(a.number, b.number))
  const q = rankQuery(query)
  return hymns.map(h => scoreRecord(h, q)).sort(byStanding).map(s => s.hymn)
}
