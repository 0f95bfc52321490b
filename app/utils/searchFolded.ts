// The folded forms of a searchable record, derived once per record object and kept while it
// lives: the texts the filter scans and the word counts the ranking looks up. Pure.
import type { SearchableHymn } from './search'
import { foldText } from './text'

export interface FoldedHymn {
  title: string
  lyrics: string
  searchable: string
  /** The lyrics' printed lines as bare words, each line " w1 w2 … " with a space either side. */
  lines: string[]
  /** The same words in one run, lines joined, with a space either side. */
  words: string
  /** The lines the hymn opens with, as bare words: its first verse's, and the part sung first. */
  firstLines: string[]
  /** Whole words of the lyrics as a regular expression's \b sees them, each with its count. */
  wordCounts: ReadonlyMap<string, number>
  /** The bare words of the lyrics (those of `words`): the same words as `wordCounts` unless one holds "_". */
  bareWords: WordSet
}

interface WordSet {
  has: (word: string) => boolean
  keys: () => Iterable<string>
}

const foldedCache = new WeakMap<object, FoldedHymn>()

export const LINE_BREAK = /[\r\n\u2028\u2029]/
const NON_WORD = /[^a-z0-9]+/
const REGEXP_WORD = /[A-Za-z0-9_]+/g

/** The words of a folded text, punctuation dropped, joined by single spaces. */
export function bareWords(text: string): string {
  return text.split(NON_WORD).filter(Boolean).join(' ')
}

/** All verse texts of a hymn in catalogue order, joined by single spaces (line breaks kept). */
export function lyricsText(hymn: SearchableHymn): string {
  const parts: string[] = []
  for (const verse of hymn.verses ?? []) {
    for (const c of verse.contents) parts.push(c.content)
  }
  return parts.join(' ')
}

function countWords(words: Iterable<string>): Map<string, number> {
  const counts = new Map<string, number>()
  for (const word of words) counts.set(word, (counts.get(word) ?? 0) + 1)
  return counts
}

export function folded(hymn: SearchableHymn): FoldedHymn {
  let entry = foldedCache.get(hymn)
  if (!entry) {
    const title = foldText(hymn.title)
    // Folded part by part and joined as lyricsText joins them: a space folds to itself.
    const contents = (hymn.verses ?? []).flatMap(v => v.contents.map(c => foldText(c.content)))
    const lyrics = contents.join(' ')
    const reference = foldText(hymn.bibleReference ?? '')
    // Line by line from each part: the joined lyrics run one part's last line into the next one's first.
    const bare = contents.flatMap(c => c.split(LINE_BREAK)).map(bareWords).filter(Boolean)
    const words = bare.join(' ')
    const tokens = words ? words.split(' ') : []
    // Without "_" the words \b sees are the bare words.
    const wordCounts = countWords(lyrics.includes('_') ? Array.from(lyrics.matchAll(REGEXP_WORD), m => m[0]) : tokens)
    entry = {
      title,
      lyrics,
      searchable: `${title} ${lyrics} ${reference}`,
      lines: bare.map(line => ` ${line} `),
      words: ` ${words} `,
      firstLines: firstLines(hymn),
      wordCounts,
      bareWords: lyrics.includes('_') ? new Set(tokens) : wordCounts,
    }
    foldedCache.set(hymn, entry)
  }
  return entry
}

/**
 * Fold the hymns' texts ahead of the first search, a slice at a time while the browser is idle,
 * so that no single task holds the page; `done` follows the last slice. Returns a function that
 * stops the work.
 */
export function prepareSearch(hymns: readonly SearchableHymn[], idle: (task: () => void) => void, slice = 40, done?: () => void): () => void {
  let at = 0
  let stopped = false
  const step = () => {
    if (stopped) return
    const end = Math.min(at + slice, hymns.length)
    for (; at < end; at++) folded(hymns[at]!)
    if (at < hymns.length) idle(step)
    else done?.()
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
