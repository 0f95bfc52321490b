// The own songs' words, indexed once when the library is read or changes, so that a keystroke
// reads only the songs its words lead to: each term's songs with their counts, each pair of
// following words' songs (for a phrase), the titles' words by their starts, and all titles in one
// text for what a title holds. What a song scores is what scoreRecord gives it. Pure.
import type { FoldedHymn } from './searchFolded'
import { folded } from './searchFolded'
import {
  TITLE_HOLDS_SCORE, TITLE_IS_SCORE, TITLE_STARTS_SCORE, TITLE_TERM_SCORE, WORD_SCORE,
  addPhraseStanding, isBoundary, titleRank, titleScore, wordCount, type RankQuery,
} from './searchRank'
import type { SongHit } from './songSearch'

export interface SongSearchIndex {
  /** The library's songs as search records, in library order, and their folded texts. */
  hits: SongHit[]
  entries: FoldedHymn[]
  /** The lyrics' words (whole and bare), each by its number. */
  wordNumbers: Map<string, number>
  /** For each word number: the songs that have the word, and its whole-word count in each. */
  songsByWord: number[][]
  countsByWord: number[][]
  /** For each word number, the words that follow it somewhere (by number), each with the songs where it does. */
  songsByPair: Map<number, number[]>[]
  /** Every word of every title in code-unit order, each beside its song. */
  titleWords: string[]
  titleWordSongs: Int32Array
  /** The folded titles in one text, apart, and where each one starts in it. */
  titleText: string
  titleStarts: Int32Array
}

const TITLE_SEPARATOR = '\u0000'
const REGEXP_WORD = /[A-Za-z0-9_]+/g

export function indexSongs(hits: readonly SongHit[]): SongSearchIndex {
  const wordNumbers = new Map<string, number>()
  const songsByWord: number[][] = []
  const countsByWord: number[][] = []
  const songsByPair: Map<number, number[]>[] = []
  const numberOf = (word: string) => {
    let n = wordNumbers.get(word)
    if (n === undefined) {
      wordNumbers.set(word, n = songsByWord.length)
      songsByWord.push([])
      countsByWord.push([])
      songsByPair.push(new Map())
    }
    return n
  }
  const entries = hits.map((hit, i) => {
    const entry = folded(hit)
    for (const [word, count] of entry.wordCounts) {
      const n = numberOf(word)
      songsByWord[n]!.push(i)
      countsByWord[n]!.push(count)
    }
    for (const word of entry.bareWords.keys()) {
      if (entry.wordCounts.has(word)) continue
      const n = numberOf(word)
      songsByWord[n]!.push(i)
      countsByWord[n]!.push(0)
    }
    const words = entry.words.trim().split(' ')
    for (let k = 1; k < words.length; k++) {
      const following = songsByPair[wordNumbers.get(words[k - 1]!)!]!
      const second = wordNumbers.get(words[k]!)!
      const list = following.get(second)
      // Songs are taken in order: a list that has this song already ends with it.
      if (!list) following.set(second, [i])
      else if (list[list.length - 1] !== i) list.push(i)
    }
    return entry
  })
  const titleWordList = entries.flatMap((entry, i) => Array.from(entry.title.matchAll(REGEXP_WORD), ([word]) => ({ word, song: i })))
    .sort((a, b) => (a.word < b.word ? -1 : a.word > b.word ? 1 : a.song - b.song))
  const titleStarts = new Int32Array(entries.length)
  entries.reduce((at, entry, i) => (titleStarts[i] = at) + entry.title.length + TITLE_SEPARATOR.length, 0)
  return {
    hits: hits.slice(),
    entries,
    wordNumbers,
    songsByWord,
    countsByWord,
    songsByPair,
    titleWords: titleWordList.map(t => t.word),
    titleWordSongs: Int32Array.from(titleWordList, t => t.song),
    titleText: entries.map(e => e.title).join(TITLE_SEPARATOR),
    titleStarts,
  }
}

/** Calls `found` with each song whose folded title holds `text` and where it first does in `titleText`. */
function eachTitleHolding(index: SongSearchIndex, text: string, found: (song: number, at: number) => void) {
  const { titleText, titleStarts } = index
  const n = titleStarts.length
  let song = 0
  for (let at = titleText.indexOf(text); at >= 0;) {
    while (song + 1 < n && titleStarts[song + 1]! <= at) song++
    found(song, at)
    if (song + 1 >= n) break
    at = titleText.indexOf(text, titleStarts[song + 1]!)
  }
}

/** The songs with a title word that begins with `start`, each once. */
function titlesWithWordStarting(index: SongSearchIndex, start: string, found: (song: number) => void) {
  const { titleWords, titleWordSongs } = index
  let low = 0
  let high = titleWords.length
  while (low < high) {
    const mid = (low + high) >> 1
    if (titleWords[mid]! < start) low = mid + 1
    else high = mid
  }
  const seen = new Uint8Array(index.entries.length)
  for (let k = low; k < titleWords.length && titleWords[k]!.startsWith(start); k++) {
    const song = titleWordSongs[k]!
    if (!seen[song]) {
      seen[song] = 1
      found(song)
    }
  }
}

/** The titles' part of each song's standing, titleRank's and titleScore's, without reading every title. */
function addTitleStandings(index: SongSearchIndex, q: RankQuery, rank: Uint8Array, score: Float64Array) {
  const { titleText, titleStarts, entries } = index
  if ([q.phrase, ...q.terms].some(t => t.includes(TITLE_SEPARATOR))) {
    entries.forEach(({ title }, i) => {
      rank[i] = titleRank(title, q)
      score[i] = titleScore(title, q)
    })
    return
  }
  eachTitleHolding(index, q.phrase, (i, at) => {
    if (at !== titleStarts[i]) {
      score[i] = TITLE_HOLDS_SCORE
      return
    }
    const whole = entries[i]!.title.length === q.phrase.length
    score[i] = whole ? TITLE_IS_SCORE : TITLE_STARTS_SCORE
    if (q.words) rank[i] = whole ? 2 : 1
  })
  const ends = (i: number) => (i + 1 < titleStarts.length ? titleStarts[i + 1]! : titleText.length + 1)
  q.terms.forEach((term, k) => {
    // A term of word characters starts a word of the title exactly where it begins one of its words.
    if (q.termIsWord[k]) {
      titlesWithWordStarting(index, term, (i) => { score[i]! += TITLE_TERM_SCORE })
      return
    }
    eachTitleHolding(index, term, (i, first) => {
      // The separator before a title reads as a text's start does.
      for (let at = first; at >= 0 && at < ends(i); at = titleText.indexOf(term, at + 1)) {
        if (isBoundary(titleText, at)) {
          score[i]! += TITLE_TERM_SCORE
          return
        }
      }
    })
  })
}

/** What the lyrics give: each term's counts, and for a phrase, the songs that hold each of its word pairs. */
function addLyricStandings(index: SongSearchIndex, q: RankQuery, rank: Uint8Array, score: Float64Array) {
  const { entries, wordNumbers } = index
  q.terms.forEach((term, k) => {
    if (!q.termIsWord[k]) {
      entries.forEach((entry, i) => { score[i]! += WORD_SCORE * wordCount(entry, q, k) })
      return
    }
    const n = wordNumbers.get(term)
    if (n === undefined) return
    const songs = index.songsByWord[n]!
    const counts = index.countsByWord[n]!
    for (let j = 0; j < songs.length; j++) score[songs[j]!]! += WORD_SCORE * counts[j]!
  })
  if (!q.words) return
  const numbers = q.wordList.map(w => wordNumbers.get(w))
  const pairs = numbers.slice(1).map((n, k) => {
    const before = numbers[k]
    return before === undefined || n === undefined ? [] : index.songsByPair[before]!.get(n) ?? []
  })
  for (const i of pairs.reduce((a, b) => (b.length < a.length ? b : a))) {
    const standing = { rank: rank[i]!, score: score[i]! }
    addPhraseStanding(entries[i]!, q, standing)
    rank[i] = standing.rank
    score[i] = standing.score
  }
}

// A standing packed into one number that sorts ascending as byStanding does, the song's place
// last: numbers sort natively, several times quicker than through a comparison function.
const PLACE_SPAN = 2 ** 20
const SCORE_SPAN = 2 ** 30

/** The songs that score, by place in the library and best first, and every song's rank and score. */
export interface SongStandings {
  order: number[]
  rank: Uint8Array
  score: Float64Array
}

/** The own songs that score for the query, best first (byStanding's order); any other song scores nothing. */
export function songStandings(index: SongSearchIndex, q: RankQuery): SongStandings {
  const n = index.entries.length
  const rank = new Uint8Array(n)
  const score = new Float64Array(n)
  addTitleStandings(index, q, rank, score)
  addLyricStandings(index, q, rank, score)
  const places: number[] = []
  let packs = n <= PLACE_SPAN
  for (let i = 0; i < n; i++) {
    if (rank[i] === 0 && score[i] === 0) continue
    places.push(i)
    packs &&= score[i]! < SCORE_SPAN
  }
  if (!packs) return { order: places.sort((a, b) => rank[b]! - rank[a]! || score[b]! - score[a]! || a - b), rank, score }
  const keys = new Float64Array(places.length)
  for (let k = 0; k < places.length; k++) {
    const i = places[k]!
    keys[k] = ((2 - rank[i]!) * SCORE_SPAN + SCORE_SPAN - 1 - score[i]!) * PLACE_SPAN + i
  }
  keys.sort()
  for (let k = 0; k < keys.length; k++) places[k] = keys[k]! - Math.floor(keys[k]! / PLACE_SPAN) * PLACE_SPAN
  return { order: places, rank, score }
}
