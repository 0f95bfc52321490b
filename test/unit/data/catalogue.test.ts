import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { assert, describe, expect, it, onTestFinished } from 'vitest'
import { validateCatalogue } from '../../../scripts/data/lib/validate.mjs'
import { loadVersification } from '../../../scripts/data/lib/bible.mjs'
import { buildCatalogue } from '../../../scripts/data/build-catalogue.mjs'
import { hymnSourceText, sequenceFileText } from '../../../scripts/data/lib/catalogue.mjs'
import type { Hymn, HymnCatalogue, SequenceEntry, Verse } from '../../../app/utils/catalogue'

const root = join(import.meta.dirname, '../../..')
const catalogueText = readFileSync(join(root, 'public/data/himnos.json'), 'utf8')
const catalogue = JSON.parse(catalogueText) as HymnCatalogue
const versification = loadVersification()

type Part = Verse['contents'][number]
// The cases below reach into fixed places of the fixture; as tuples, each place is known to exist.
interface FixtureHymn extends Hymn {
  verses: [Verse & { contents: [Part] }, Verse & { contents: [Part, Part] }]
  sequence: [SequenceEntry, SequenceEntry, SequenceEntry]
}

// Two tiny hymns that satisfy every rule; each case below breaks one thing.
function fixture(): { generatedAt: string, hymns: [FixtureHymn, FixtureHymn] } {
  const hymn = (n: number, base: number): FixtureHymn => ({
    id: n,
    number: n,
    title: `Canto de prueba ${'ab'.repeat(n)}`,
    mp3Url: `https://files.orvela.example/uc?export=download&id=${'A'.repeat(32)}${n}`,
    mp3UrlInstr: `https://files.orvela.example/uc?export=download&id=${'B'.repeat(32)}${n}`,
    mp3Filename: `00${n} - Canto de prueba.mp3`,
    hasAcapella: true,
    verses: [
      { id: base, number: 0, contents: [{ id: base * 10, content: 'Coro que se canta\r\ncon alegría' }] },
      { id: base + 1, number: 1, contents: [{ id: base * 10 + 1, content: 'Primera parte\r\nde la estrofa' }, { id: base * 10 + 2, content: 'Segunda parte' }] },
    ],
    sequence: [
      { id: base * 10, position: 1, timestamp: 4.5, verseId: base + 1, verseContentId: base * 10 + 1 },
      { id: base * 10 + 1, position: 2, timestamp: 9.25, verseId: base + 1, verseContentId: base * 10 + 2 },
      { id: base * 10 + 2, position: 3, timestamp: 14, verseId: base, verseContentId: base * 10 },
    ],
    hasSrt: true,
  })
  return { generatedAt: '2026-12-17T20:00:00.000Z', hymns: [hymn(1, 1), hymn(2, 5)] }
}

// Whole-collection checks: generous time, as the machine may be busy.
describe('the generated catalogue', { timeout: 60_000 }, () => {
  it('passes every check, its Bible references included', () => {
    expect(validateCatalogue(catalogue, { versification })).toEqual([])
  })

  it('is written on one line with its fields in the stated order', () => {
    expect(catalogueText).not.toContain('\n')
    expect(Object.keys(catalogue)).toEqual(['generatedAt', 'hymns'])
    const withRef = catalogue.hymns.find(h => h.bibleReference)
    const verse = withRef?.verses[0]
    const step = withRef?.sequence[0]
    assert(withRef && verse && step, 'no hymn with a reference, a verse and a sung step')
    expect(Object.keys(withRef)).toEqual(['id', 'number', 'title', 'mp3Url', 'mp3UrlInstr', 'mp3Filename', 'hasAcapella', 'bibleReference', 'verses', 'sequence', 'hasSrt'])
    expect(Object.keys(verse)).toEqual(['id', 'number', 'contents'])
    expect(Object.keys(step)).toEqual(['id', 'position', 'timestamp', 'verseId', 'verseContentId'])
  })

  it('has the shape of the collection it stands in for', () => {
    const hymns = catalogue.hymns
    const verses = hymns.flatMap(h => h.verses)
    const parts = verses.flatMap(v => v.contents)
    expect({
      hymns: hymns.length,
      verses: verses.length,
      parts: parts.length,
      steps: hymns.flatMap(h => h.sequence).length,
      refrain: hymns.filter(h => h.verses.some(v => v.number === 0)).length,
      refrainOnly: hymns.filter(h => h.verses.length === 1 && h.verses[0]?.number === 0).length,
      references: hymns.filter(h => 'bibleReference' in h).length,
      emptyVerses: verses.filter(v => v.contents.length === 0).length,
      lfOnly: parts.filter(p => /[^\r]\n/.test(p.content) && !p.content.includes('\r\n')).length,
      singleLine: parts.filter(p => !p.content.includes('\n')).length,
    }).toEqual({ hymns: 613, verses: 2186, parts: 2976, steps: 3774, refrain: 377, refrainOnly: 55, references: 85, emptyVerses: 2, lfOnly: 8, singleLine: 2 })
  })

  it('keeps whole-second timestamps as integers in hymns 219, 281, 312 and 331 only', () => {
    const integerHymns = catalogue.hymns.filter(h => h.sequence.some(s => Number.isInteger(s.timestamp)))
    expect(integerHymns.map(h => h.number)).toEqual([219, 281, 312, 331])
    expect(integerHymns.every(h => h.sequence.every(s => Number.isInteger(s.timestamp)))).toBe(true)
    expect(catalogueText).toMatch(/"timestamp":\d+,/)
  })

  it('keeps digits out of titles and lyrics, and file names in plain ASCII', () => {
    for (const h of catalogue.hymns) {
      expect(h.title).not.toMatch(/\d/)
      for (const v of h.verses) for (const c of v.contents) expect(c.content).not.toMatch(/\d/)
      expect(h.mp3Filename).toMatch(/^[\x20-\x7e]{1,51}$/)
    }
  })
})

describe('validateCatalogue on broken catalogues', () => {
  type Cat = ReturnType<typeof fixture>
  it('accepts the intact fixture', () => {
    expect(validateCatalogue(fixture())).toEqual([])
  })

  it.each<[string, (c: Cat) => void, RegExp]>([
    ['duplicate hymn id', (c) => { c.hymns[1].id = 1 }, /hymn 2: hymn id 1 is already used by hymn 1/],
    ['duplicate verse id', (c) => { c.hymns[1].verses[0].id = 1 }, /hymn 2: verse id 1 is already used by hymn 1/],
    ['duplicate part id', (c) => { c.hymns[1].verses[0].contents[0].id = 10 }, /hymn 2: part id 10 is already used by hymn 1/],
    ['non-increasing timestamp', (c) => { c.hymns[1].sequence[1].timestamp = 4.5 }, /hymn 2: sequence step 2: timestamp 4.5 does not increase/],
    ['step at a missing part', (c) => { c.hymns[0].sequence[2].verseContentId = 99 }, /hymn 1: sequence step 3: part 99 is not a part of verse 1/],
    ['step at a verse of another hymn', (c) => { c.hymns[0].sequence[2].verseId = 5 }, /hymn 1: sequence step 3: verse 5 is not a verse of this hymn/],
    ['number gap', (c) => { c.hymns[1].number = 3; c.hymns[1].id = 3 }, /hymn 3: numbers must run 1, 2, 3 \.\.\. without gaps \(expected 2\)/],
    ['parts out of order', (c) => { [c.hymns[0].sequence[0].verseContentId, c.hymns[0].sequence[1].verseContentId] = [12, 11] }, /hymn 1: sequence step 1: part 12 is sung out of order/],
    ['verse left unfinished', (c) => { c.hymns[0].sequence.splice(1, 1); c.hymns[0].sequence[1].position = 2 }, /hymn 1: sequence step 2: the visit of verse 2 stops before its last part/],
    ['refrain never sung', (c) => { c.hymns[0].sequence.pop() }, /hymn 1: refrain \(id 1\) is never sung/],
    ['position gap', (c) => { c.hymns[0].sequence[1].position = 3 }, /hymn 1: sequence step 2: position is 3, expected 2/],
    ['zero timestamp', (c) => { c.hymns[0].sequence[0].timestamp = 0 }, /hymn 1: sequence step 1: timestamp must be a positive number/],
    ['word of digits', (c) => { c.hymns[0].verses[0].contents[0].content = 'Coro 12\r\nfinal' }, /hymn 1: refrain, part 1: the word "12" is made of digits only/],
    ['same addresses', (c) => { c.hymns[0].mp3UrlInstr = c.hymns[0].mp3Url }, /hymn 1: mp3Url and mp3UrlInstr must differ/],
    ['file name of another hymn', (c) => { c.hymns[1].mp3Filename = '001 - Canto.mp3' }, /hymn 2: mp3Filename starts with 001, not the hymn number/],
    ['accent in file name', (c) => { c.hymns[0].mp3Filename = '001 - Canción.mp3' }, /hymn 1: mp3Filename must read/],
    ['title too short', (c) => { c.hymns[0].title = 'Uno' }, /hymn 1: title must hold 5 to 41 characters/],
    ['bad reference', (c) => { c.hymns[0].bibleReference = 'Salmos veintitrés' }, /hymn 1: bibleReference must read/],
    ['reference past a chapter\'s end', (c) => { c.hymns[1].bibleReference = '1 Juan 3:30' }, /hymn 2: bibleReference "1 Juan 3:30" points past the end of 1John 3 \(24 verses\)/],
    ['range ending past a chapter\'s end', (c) => { c.hymns[0].bibleReference = 'Jeremías 43:10-16' }, /hymn 1: bibleReference "Jeremías 43:10-16" points past the end of Jer 43 \(13 verses\)/],
    ['reference past a book\'s end', (c) => { c.hymns[0].bibleReference = 'Juan 30:1' }, /hymn 1: bibleReference "Juan 30:1" points past the last chapter of John \(21\)/],
    ['reference the parser cannot read', (c) => { c.hymns[0].bibleReference = 'Hechizos 3:1' }, /hymn 1: bibleReference "Hechizos 3:1" is not a reference/],
    ['generation time without milliseconds', (c) => { c.generatedAt = '2026-12-17T20:00:00Z' }, /catalogue: generatedAt/],
  ])('names the hymn and the fault: %s', (_, breakIt, message) => {
    const c = fixture()
    breakIt(c)
    expect(validateCatalogue(c, { versification }).join('\n')).toMatch(message)
  })

  it('treats an empty reference like a missing one', () => {
    const c = fixture()
    c.hymns[0].bibleReference = ''
    expect(validateCatalogue(c)).toEqual([])
  })
})

describe('buildCatalogue from sources', () => {
  function sourceTree() {
    const dir = mkdtempSync(join(tmpdir(), 'orvela-data-'))
    onTestFinished(() => rmSync(dir, { recursive: true, force: true }))
    mkdirSync(join(dir, 'hymns'))
    mkdirSync(join(dir, 'sequences'))
    for (const h of fixture().hymns) {
      const { sequence, ...source } = h
      writeFileSync(join(dir, 'hymns', `00${h.number}.json`), hymnSourceText(source))
      writeFileSync(join(dir, 'sequences', `${h.number}.sequence.json`), sequenceFileText(sequence))
    }
    return dir
  }

  it('takes a hymn\'s sung order from its sequence file', () => {
    const dir = sourceTree()
    const out = join(dir, 'himnos.json')
    expect(buildCatalogue(dir, out).errors).toEqual([])
    const replaced = fixture().hymns[1].sequence.map(s => ({ ...s, timestamp: s.timestamp + 1.25 }))
    writeFileSync(join(dir, 'sequences', '2.sequence.json'), sequenceFileText(replaced))
    expect(buildCatalogue(dir, out).errors).toEqual([])
    const built = JSON.parse(readFileSync(out, 'utf8')) as HymnCatalogue
    expect(built.hymns.map(h => h.sequence.map(s => s.timestamp))).toEqual([[4.5, 9.25, 14], [5.75, 10.5, 15.25]])
  })

  it('keeps the generation time while nothing changes', () => {
    const dir = sourceTree()
    const out = join(dir, 'himnos.json')
    const first = buildCatalogue(dir, out).catalogue
    assert.exists(first, 'the fixture does not build')
    expect(buildCatalogue(dir, out).catalogue?.generatedAt).toBe(first.generatedAt)
  })

  it('refuses a Bible reference the Reina-Valera 1909 does not have, and writes nothing', () => {
    const dir = sourceTree()
    const file = join(dir, 'hymns', '002.json')
    writeFileSync(file, JSON.stringify({ ...JSON.parse(readFileSync(file, 'utf8')), bibleReference: 'Colosenses 3:30-35' }))
    const out = join(dir, 'out.json')
    expect(buildCatalogue(dir, out).errors.join('\n')).toMatch(/hymn 2: bibleReference "Colosenses 3:30-35" points past the end of Col 3 \(25 verses\)/)
    expect(existsSync(out)).toBe(false)
  })

  it('reports a hymn source without verses by its number', () => {
    const dir = sourceTree()
    const file = join(dir, 'hymns', '002.json')
    const { verses, ...rest } = JSON.parse(readFileSync(file, 'utf8'))
    expect(verses.length).toBe(2)
    writeFileSync(file, JSON.stringify(rest))
    expect(buildCatalogue(dir, join(dir, 'out.json')).errors.join('\n')).toMatch(/hymn 2: must have 1 to 6 verses/)
  })

  it.each<[string, (file: string) => void, RegExp]>([
    ['missing', file => rmSync(file), /hymn 2: missing .*2\.sequence\.json/],
    ['not a list', file => writeFileSync(file, '{"not": "a list"}'), /hymn 2: .*2\.sequence\.json is not a sequence list/],
    ['not JSON', file => writeFileSync(file, '[{"id": 1,'), /hymn 2: .*2\.sequence\.json is not a sequence list/],
  ])('stops when the sequence file is %s and writes nothing', (_, breakIt, message) => {
    const dir = sourceTree()
    breakIt(join(dir, 'sequences', '2.sequence.json'))
    const out = join(dir, 'out.json')
    expect(buildCatalogue(dir, out).errors.join('\n')).toMatch(message)
    expect(existsSync(out)).toBe(false)
  })
})
