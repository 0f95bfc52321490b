// Search speed over a full-size catalogue: the ranking runs on every keystroke over the
// last filtered set (before the first filter, over every hymn and the own songs that answer),
// the filter once per pause in typing over all 613 hymns.
// Reference, timed in the same run: a bare case-insensitive substring scan of every hymn's title
// and lyrics (texts lowered ahead), the least any search over the catalogue has to do.
import { readFileSync } from 'node:fs'
import { afterAll, bench, describe } from 'vitest'
import { filterHymns, type SearchableHymn } from '../../app/utils/search'
import { rankHymns } from '../../app/utils/searchRank'
import type { Song } from '../../app/utils/song'
import { rankWithSongs, songSearchIndex } from '../../app/utils/songSearch'
import { recordRow, Samples } from './record'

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
// Made of the same 31 words, so every song holds most of them: each keystroke finds nearly all.
const ownSongs = (): Song[] => Array.from({ length: 1000 }, (_, i) => {
  let seed = i * 7 + 3
  const next = (n: number) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n
  const line = () => Array.from({ length: 5 }, () => WORDS[next(WORDS.length)]).join(' ')
  return {
    id: `s${i}`, title: `${WORDS[next(WORDS.length)]} ${WORDS[next(WORDS.length)]}`, author: '', copyright: '', order: [],
    parts: Array.from({ length: 4 }, (_, p) => ({ name: `v${p + 1}`, lines: Array.from({ length: 4 }, line) })),
    timings: null, recording: null, createdAt: '', updatedAt: '',
  }
})
const songIndex = songSearchIndex(ownSongs()) // made once the library is read, as the list does while idle
const noSongs = songSearchIndex([])
const withSongs = [...hymns, ...songIndex.hits]
filterHymns(withSongs, 'x') // folded ahead, as the list does while idle

const rankFiltered = new Samples(`ranking per keystroke, the ${filteredForSanto.length} hymns filtered by "santo"`)
const rankAll = new Samples('first keystroke: every hymn ranked, no own songs')
const rankAllSongs = new Samples('first keystroke: every hymn and the scoring ones of 1,000 own songs ranked together')
const indexCold = new Samples('index of 1,000 own songs made once the library is read (folds them all)')
const indexWarm = new Samples('index of 1,000 own songs made again after one changed (the rest folded)')
const filterWarm = new Samples('debounced filter over 613 hymns, texts folded')
const filterWarmSongs = new Samples('debounced filter over 613 hymns and 1,000 own songs, texts folded')
const filterCold = new Samples('debounced filter, first search after loading (folds all)')

afterAll(() => {
  for (const samples of [scan, rankFiltered, rankAll, rankAllSongs, filterWarm, filterWarmSongs, filterCold, indexCold, indexWarm]) {
    if (samples.list.length) console.log(samples.summary())
  }
  if (scan.list.length) console.log(`scan matched ${scanHits} texts in all`)
  const group = `Search (${sample.length >= 613 ? 'sample' : 'synthetic'} catalogue, Node)`
  for (const figure of [rankFiltered, rankAll, filterWarm, filterCold]) recordRow(group, figure, scan)
  recordRow(group, rankAllSongs, rankAll)
  recordRow(group, filterWarmSongs, filterWarm)
  recordRow(group, indexCold, filterCold)
  recordRow(group, indexWarm, filterCold)
})

describe('ranking per keystroke', () => {
  let k = 0
  bench(rankFiltered.name, rankFiltered.timed(() => {
    rankHymns(filteredForSanto, keystrokes[k++ % keystrokes.length]!)
  }))
  // What the list runs before a pause has filtered anything: the same call without and with songs,
  // timed in turn for the same keystroke so that both see the same machine.
  let key = ''
  const alone = rankAll.timed(() => rankWithSongs(hymns, noSongs, key))
  const together = rankAllSongs.timed(() => rankWithSongs(hymns, songIndex, key))
  bench('first keystroke, without and with 1,000 own songs', () => {
    key = keystrokes[k++ % keystrokes.length]!
    alone()
    together()
  })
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

describe('the own songs\' index', () => {
  const COLD_RUNS = 20
  const libraries = Array.from({ length: COLD_RUNS + 5 }, ownSongs)
  bench(indexCold.name, indexCold.timed(() => {
    songSearchIndex(libraries.pop() ?? ownSongs())
  }), { iterations: COLD_RUNS, time: 0, warmupIterations: 5, warmupTime: 0 })

  // A save gives the library one new song object; the others keep theirs.
  const library = ownSongs()
  songSearchIndex(library)
  let n = 0
  bench(indexWarm.name, indexWarm.timed(() => {
    library[0] = { ...library[0]!, title: `Canto ${n++}` }
    songSearchIndex(library)
  }))
})
