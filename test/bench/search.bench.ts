// Search speed over a full-size catalogue: the ranking runs on every keystroke over the
// last filtered set, the filter once per pause in typing over all 613 hymns.
// Besides Vitest's table, each case prints its 95th percentile (p95) in milliseconds.
import { readFileSync } from 'node:fs'
import { performance } from 'node:perf_hooks'
import { afterAll, bench, describe } from 'vitest'
import { filterHymns, rankHymns, type SearchableHymn } from '../../app/utils/search'

const WORDS = ['señor', 'santo', 'gloria', 'gracia', 'amor', 'cristo', 'jesús', 'cantad', 'alabad', 'rey',
  'luz', 'paz', 'cielo', 'tierra', 'corazón', 'alma', 'vida', 'fe', 'esperanza', 'salvador', 'padre',
  'espíritu', 'dios', 'bendito', 'eterno', 'camino', 'verdad', 'cruz', 'sangre', 'gozo', 'canción']

// Stands in for the real collection, with its proportions (3.6 verses, 1.4 parts, ~35-character
// lines), while the sample catalogue is incomplete.
function syntheticCatalogue(): SearchableHymn[] {
  let seed = 7
  const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n
  const line = () => Array.from({ length: 4 + next(3) }, () => WORDS[next(WORDS.length)]).join(' ')
  return Array.from({ length: 613 }, (_, i) => ({
    id: i + 1,
    number: i + 1,
    title: `${WORDS[next(WORDS.length)]} ${WORDS[next(WORDS.length)]} ${WORDS[next(WORDS.length)]}`,
    bibleReference: i % 7 === 0 ? 'Salmos 23:1' : undefined,
    verses: Array.from({ length: 2 + next(4) }, () => ({
      contents: Array.from({ length: 1 + next(2) }, () => ({
        content: Array.from({ length: next(2) ? 4 : 2 }, line).join('\r\n'),
      })),
    })),
  }))
}

const sample = (JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: SearchableHymn[] }).hymns
const hymns = sample.length >= 613 ? sample : syntheticCatalogue()
const fresh = () => JSON.parse(JSON.stringify(hymns)) as SearchableHymn[]

const durations = new Map<string, number[]>()
function timed(name: string, fn: () => void): [string, () => void] {
  const list: number[] = []
  durations.set(name, list)
  return [name, () => {
    const start = performance.now()
    fn()
    list.push(performance.now() - start)
  }]
}
afterAll(() => {
  for (const [name, list] of durations) {
    if (list.length === 0) continue
    const sorted = list.slice().sort((a, b) => a - b)
    const p95 = sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.95) - 1)]!
    console.log(`p95 ${p95.toFixed(3)} ms  median ${sorted[sorted.length >> 1]!.toFixed(3)} ms  (${list.length} runs)  ${name}`)
  }
})

// What a user types for "santo señor", keystroke by keystroke.
const typing = (text: string) => Array.from(text, (_, i) => text.slice(0, i + 1))
const keystrokes = typing('santo señor')
const filteredForSanto = filterHymns(hymns, 'santo')

describe(`ranking per keystroke (${sample.length >= 613 ? 'sample' : 'synthetic'} catalogue)`, () => {
  let k = 0
  bench(...timed(`rank the ${filteredForSanto.length} hymns filtered by "santo"`, () => {
    rankHymns(filteredForSanto, keystrokes[k++ % keystrokes.length]!)
  }))
  bench(...timed('rank all 613 (first keystroke after an empty query)', () => {
    rankHymns(hymns, keystrokes[k++ % keystrokes.length]!)
  }))
})

describe('debounced filter over 613 hymns', () => {
  const queries = ['santo señor', 'gracia', 'cielo paz', '12/gracia', '1', 'dios es amor', 'xyz']
  let q = 0
  bench(...timed('filter, texts already folded', () => {
    filterHymns(hymns, queries[q++ % queries.length]!)
  }))

  // Each run gets a never-searched copy, made ahead so that only the search is timed.
  const COLD_RUNS = 40
  const copies = Array.from({ length: COLD_RUNS + 10 }, fresh)
  bench(...timed('filter, first search after the catalogue loaded (folds everything)', () => {
    filterHymns(copies.pop() ?? fresh(), 'santo señor')
  }), { iterations: COLD_RUNS, time: 0, warmupIterations: 5, warmupTime: 0 })
})
