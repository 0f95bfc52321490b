// Search speed over a full-size catalogue: the ranking runs on every keystroke over the
// last filtered set, the filter once per pause in typing over all 613 hymns.
// Reference, timed in the same run: a bare case-insensitive substring scan of every hymn's title
// and lyrics (texts lowered ahead), the least any search over the catalogue has to do.
import { readFileSync } from 'node:fs'
import { afterAll, bench, describe } from 'vitest'
import { filterHymns, rankHymns, type SearchableHymn } from '../../app/utils/search'
import { recordRow, Samples } from './record'
import { songSearchEntries } from '../../app/utils/songSearch'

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

// What a user types for "santo señor", keystroke by keystroke.
const typing = (text: string) => Array.from(text, (_, i) => text.slice(0, i + 1))
const keystrokes = typing('santo señor')
const filteredForSanto = filterHymns(hymns, 'santo')

const lowered = hymns.map(h => `${h.title}\n${(h.verses ?? []).flatMap(v => v.contents.map(c => c.content)).join('\n')}`.toLowerCase())
const scan = new Samples('bare substring scan of 613 titles and lyrics')
let s = 0
let scanHits = 0 // read after the runs, so the scan's result is used
const scanOnce = scan.timed(() => {
  const term = keystrokes[s++ % keystrokes.length]!
  for (const text of lowered) if (text.includes(term)) scanHits++
})

// 1,000 own songs beside the hymns, as the list searches them once a church has its library in.
const songs = songSearchEntries(Array.from({ length: 1000 }, (_, i) => {
  let seed = i * 7 + 3
  const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n
  const line = () => Array.from({ length: 5 }, () => WORDS[next(WORDS.length)]).join(' ')
  return {
    id: `s${i}`, title: `${WORDS[next(WORDS.length)]} ${WORDS[next(WORDS.length)]}`, author: '', copyright: '', order: [],
    parts: Array.from({ length: 4 }, (_, p) => ({ name: `v${p + 1}`, lines: Array.from({ length: 4 }, line) })),
    timings: null, recording: null, createdAt: '', updatedAt: '',
  }
}))
const withSongs = [...hymns, ...songs]
filterHymns(withSongs, 'x') // folded ahead, as the list does while idle

const rankFiltered = new Samples(`ranking per keystroke, the ${filteredForSanto.length} hymns filtered by "santo"`)
const rankAll = new Samples('ranking per keystroke, all 613 (first keystroke)')
const rankAllSongs = new Samples('first keystroke: ranking 613 hymns and 1,000 own songs')
const filterWarm = new Samples('debounced filter over 613 hymns, texts folded')
const filterWarmSongs = new Samples('debounced filter over 613 hymns and 1,000 own songs, texts folded')
const filterCold = new Samples('debounced filter, first search after loading (folds all)')

afterAll(() => {
  for (const samples of [scan, rankFiltered, rankAll, rankAllSongs, filterWarm, filterWarmSongs, filterCold]) {
    if (samples.list.length) console.log(samples.summary())
  }
  if (scan.list.length) console.log(`scan matched ${scanHits} texts in all`)
  const group = `Search (${sample.length >= 613 ? 'sample' : 'synthetic'} catalogue, Node)`
  for (const figure of [rankFiltered, rankAll, filterWarm, filterCold]) recordRow(group, figure, scan)
  recordRow(group, rankAllSongs, rankAll)
  recordRow(group, filterWarmSongs, filterWarm)
})

describe('ranking per keystroke', () => {
  let k = 0
  bench(rankFiltered.name, rankFiltered.timed(() => {
    rankHymns(filteredForSanto, keystrokes[k++ % keystrokes.length]!)
  }))
  bench(rankAll.name, rankAll.timed(() => {
    rankHymns(hymns, keystrokes[k++ % keystrokes.length]!)
  }))
  bench(rankAllSongs.name, rankAllSongs.timed(() => {
    rankHymns(withSongs, keystrokes[k++ % keystrokes.length]!)
  }))
  bench(scan.name, scanOnce)
})

describe('debounced filter over 613 hymns', () => {
  const queries = ['santo señor', 'gracia', 'cielo paz', '12/gracia', '1', 'dios es amor', 'xyz']
  let q = 0
  bench(filterWarm.name, filterWarm.timed(() => {
    filterHymns(hymns, queries[q++ % queries.length]!)
  }))
  bench(filterWarmSongs.name, filterWarmSongs.timed(() => {
    filterHymns(withSongs, queries[q++ % queries.length]!)
  }))

  // Each run gets a never-searched copy, made ahead so that only the search is timed.
  const COLD_RUNS = 40
  const copies = Array.from({ length: COLD_RUNS + 10 }, fresh)
  bench(filterCold.name, filterCold.timed(() => {
    filterHymns(copies.pop() ?? fresh(), 'santo señor')
  }), { iterations: COLD_RUNS, time: 0, warmupIterations: 5, warmupTime: 0 })
})
