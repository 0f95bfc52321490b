// Search speed over a full-size catalogue: the ranking runs on every keystroke over the
// last filtered set, the filter once per pause in typing over all 613 hymns.
import { readFileSync } from 'node:fs'
import { bench, describe } from 'vitest'
import { filterHymns, rankHymns, type SearchableHymn } from '../../app/utils/search'

const WORDS = ['señor', 'santo', 'gloria', 'gracia', 'amor', 'cristo', 'jesús', 'cantad', 'alabad', 'rey',
  'luz', 'paz', 'cielo', 'tierra', 'corazón', 'alma', 'vida', 'fe', 'esperanza', 'salvador', 'padre',
  'espíritu', 'dios', 'bendito', 'eterno', 'camino', 'verdad', 'cruz', 'sangre', 'gozo', 'canción']

// A stand-in of the real collection's shape (verses, parts, line lengths) when the sample is incomplete.
function syntheticCatalogue(): SearchableHymn[] {
  let seed = 7
  const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n
  const line = () => Array.from({ length: 5 + next(4) }, () => WORDS[next(WORDS.length)]).join(' ')
  return Array.from({ length: 613 }, (_, i) => ({
    id: i + 1,
    number: i + 1,
    title: `${WORDS[next(WORDS.length)]} ${WORDS[next(WORDS.length)]} ${WORDS[next(WORDS.length)]}`,
    bibleReference: i % 7 === 0 ? 'Salmos 23:1' : undefined,
    verses: Array.from({ length: 2 + next(4) }, () => ({
      contents: Array.from({ length: 1 + next(2) }, () => ({ content: [line(), line(), line(), line()].join('\r\n') })),
    })),
  }))
}

const sample = (JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: SearchableHymn[] }).hymns
const hymns = sample.length >= 613 ? sample : syntheticCatalogue()
const fresh = () => JSON.parse(JSON.stringify(hymns)) as SearchableHymn[]

// What a user types for "santo señor", keystroke by keystroke.
const keystrokes = Array.from('santo señor', (_, i) => 'santo señor'.slice(0, i + 1))
const filteredForSanto = filterHymns(hymns, 'santo')

describe('ranking per keystroke', () => {
  let k = 0
  bench('over the filtered set of "santo"', () => {
    rankHymns(filteredForSanto, keystrokes[k++ % keystrokes.length]!)
  })
  bench('over all 613 (first keystroke after an empty query)', () => {
    rankHymns(hymns, keystrokes[k++ % keystrokes.length]!)
  })
})

describe('debounced filter over 613 hymns', () => {
  const queries = ['santo señor', 'gracia', 'cielo paz', '12/gracia', '1', 'dios es amor', 'xyz']
  let q = 0
  bench('warm (texts already folded)', () => {
    filterHymns(hymns, queries[q++ % queries.length]!)
  })

  // Each run gets its own never-searched copy; copies are made ahead so only the search is timed.
  const COLD_RUNS = 40
  const copies = Array.from({ length: COLD_RUNS + 10 }, fresh)
  bench('cold (first search after the catalogue loaded)', () => {
    filterHymns(copies.pop() ?? fresh(), 'santo señor')
  }, { iterations: COLD_RUNS, time: 0, warmupIterations: 5, warmupTime: 0 })
})
