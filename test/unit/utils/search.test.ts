import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import {
  STOP_WORDS, filterHymns, findExactHymn, highlightRanges, highlightSegments, highlightWords,
  numberCanGrow, opensByNumber, orderedTermsMatcher, parseQuery, typedNumber, type SearchableHymn,
} from '../../../app/utils/search'
import { rankHymns } from '../../../app/utils/searchRank'
import { foldText } from '../../../app/utils/text'

function hymn(number: number, title: string, ...contents: string[]): SearchableHymn {
  return { id: number, number, title, verses: [{ contents: contents.map(content => ({ content })) }] }
}

// 613 hymns whose texts never contain digits, so only the number test decides.
const numbered: SearchableHymn[] = Array.from({ length: 613 }, (_, i) => hymn(i + 1, `Himno de prueba`, 'Letra\r\nsin cifras'))
const numbersOf = (hymns: SearchableHymn[]) => hymns.map(h => h.number)
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i)

describe('parseQuery', () => {
  it.each([
    ['12/gracia', { numberQuery: '12', textQuery: 'gracia', phrase: 'gracia', isNumber: true, terms: ['gracia'] }],
    ['amor/gracia', { numberQuery: 'amor', textQuery: 'gracia', phrase: 'gracia', isNumber: false, terms: ['gracia'] }],
    ['12/', { numberQuery: '12', textQuery: '', phrase: '12', isNumber: true, terms: ['12'] }],
    ['/', { numberQuery: '', textQuery: '', phrase: '', isNumber: false, terms: [] }],
    ['  Santo   SEÑOR  ', { numberQuery: 'santo senor', textQuery: '', phrase: 'santo senor', isNumber: false, terms: ['santo', 'senor'] }],
    [' 12 / Dios  es amor / paz', { numberQuery: '12', textQuery: 'dios es amor / paz', phrase: 'dios es amor / paz', isNumber: true, terms: ['dios', 'es', 'amor', '/', 'paz'] }],
    ['007', { numberQuery: '007', textQuery: '', phrase: '007', isNumber: true, terms: ['007'] }],
    ['12a', { numberQuery: '12a', textQuery: '', phrase: '12a', isNumber: false, terms: ['12a'] }],
  ])('%j', (raw, expected) => {
    expect(parseQuery(raw)).toEqual(expected)
  })
})

describe('STOP_WORDS', () => {
  it('holds the 72 folded words, so accented forms are caught after folding', () => {
    expect(STOP_WORDS.size).toBe(72)
    for (const word of ['más', 'sí', 'él', 'tú', 'Él']) expect(STOP_WORDS.has(foldText(word))).toBe(true)
  })
})

describe('number search', () => {
  it.each([
    ['', range(1, 613)],
    ['   ', range(1, 613)],
    ['1', [1, ...range(10, 19), ...range(100, 199)]],
    ['61', [61, 610, 611, 612, 613]],
    ['613', [613]],
    ['614', []],
    ['007', [7, ...range(70, 79)]],
    ['0', []],
    ['000', []],
    ['0123', [123]],
    ['12/', [12, ...range(120, 129)]],
    [' 5 ', [5, ...range(50, 59), ...range(500, 599)]],
  ])('%j', (query, expected) => {
    const ranked = rankHymns(filterHymns(numbered, query), query)
    expect(numbersOf(ranked)).toEqual(expected)
  })

  it('keeps 111 hymns for "1"', () => {
    expect(filterHymns(numbered, '1')).toHaveLength(111)
  })

  it.each([
    ['007', '007', 7],
    ['12', '12', 12],
    ['salmo 23', '23', 23],
    ['1234', '123', 123],
    ['a1b2', '12', 12],
    ['999', '999', undefined],
    ['0', '0', undefined],
    ['gracia', '', undefined],
  ])('typed number of %j is %j, naming hymn %s', (query, typed, exact) => {
    expect(typedNumber(query)).toBe(typed)
    expect(findExactHymn(numbered, typedNumber(query))?.number).toBe(exact)
  })

  // Enter opens the hymn a number names only when the query is that number.
  it.each([
    ['219', true],
    ['007', true],
    [' 12 ', true],
    ['#219', true],
    ['Hechos 22:2', false],
    ['Jn 3', false],
    ['salmo 23', false],
    ['12/gracia', false],
    ['Éxodo 3', false],
    ['gracia', false],
    ['', false],
  ])('Enter on %j opens the hymn of its number: %s', (query, byNumber) => {
    expect(opensByNumber(query)).toBe(byNumber)
  })

  // Whether the read-ahead must wait for one more digit before fetching the named hymn.
  it.each([
    ['6', true],
    ['61', true],
    ['62', false],
    ['07', true],
    ['007', false],
    ['613', false],
    ['99', false],
    ['0', true],
    ['', false],
  ])('a digit after %j can still name a hymn: %s', (typed, grows) => {
    expect(numberCanGrow(numbered, typed)).toBe(grows)
  })
})

describe('text search', () => {
  const hymns = [
    hymn(12, 'Gracia sublime', 'Sublime gracia del Señor'),
    hymn(20, 'Amor de Dios', 'Su gracia me alcanzó'),
    hymn(120, 'Cantad al Señor', 'Cantad con gozo\r\nsu gran amor'),
    hymn(125, 'Paz en la tormenta', 'Hay paz (en Cristo)\r\na.b es un ejemplo raro'),
    hymn(300, 'Alabanza', 'Grande es el Señor\nmi Dios'),
  ]
  hymns[3]!.bibleReference = 'Juan 14:27'

  it.each([
    ['12/gracia', [12]], // number prefix 12 and the text
    ['amor/gracia', [12, 20]], // the words before the slash are ignored
    ['gracia', [12, 20]],
    ['señor', [12, 120, 300]],
    ['juan 14', [125]], // the biblical reference is searched too
    ['(', [125]],
    ['a.b', [125]],
    ['(en cristo)', [125]],
    ['[', []],
    ['.*', []],
    ['cantad amor', []], // in order, but across a line break
    ['cantad gozo', [120]], // in order on one line
    ['gozo cantad', []], // wrong order
    ['señor mi', []], // LF separates lines as well
    ['tormenta hay paz', [125]], // the title and the first line are joined by a space
    ['/', [12, 20, 120, 125, 300]],
  ])('%j keeps %j', (query, expected) => {
    expect(numbersOf(filterHymns(hymns, query))).toEqual(expected)
  })

  it.each([
    ['Señor', 'senor'],
    ['CANTAD', 'cantad'],
    ['cantad  con', 'cantad con'],
    ['  gracia ', 'gracia'],
  ])('%j searches like %j', (a, b) => {
    expect(numbersOf(rankHymns(filterHymns(hymns, a), a))).toEqual(numbersOf(rankHymns(filterHymns(hymns, b), b)))
  })
})

describe('orderedTermsMatcher', () => {
  // What the ordered-terms rule means, written as the pattern /t1.*t2.../ with literal terms.
  const oracle = (terms: string[], text: string) =>
    new RegExp(terms.map(t => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.*')).test(text)

  it.each([
    [['cantad', 'amor'], 'cantad con gozo\r\nsu gran amor', false],
    [['cantad', 'gozo'], 'cantad con gozo\r\nsu gran amor', true],
    [['gran', 'amor'], 'cantad con gozo\r\nsu gran amor', true],
    [['a', 'b'], 'a\u2028b', false],
    [['a', 'b'], 'a\u2029b a b', true],
    [['ab', 'b'], 'ab', false],
    [['a', 'a'], 'a', false],
    [['a', 'a'], 'aa', true],
    [['b', 'a'], 'ab\nba', true],
    [['x\ny', 'z'], 'x\ny z', true], // a term with a line break spans lines itself
  ])('%j in %j → %s', (terms, text, expected) => {
    expect(orderedTermsMatcher(terms)(text)).toBe(expected)
    expect(oracle(terms, text)).toBe(expected)
  })

  it('agrees with the pattern on many generated texts', () => {
    let seed = 12345
    const pick = <T>(list: readonly T[]) => list[(seed = (seed * 1103515245 + 12345) % 2147483648) % list.length]!
    const pieces = ['a', 'b', 'ab', 'c', ' ', ' ', '\n', '\r\n', '\u2028']
    const words = ['a', 'b', 'ab', 'ba', 'bc', 'a b', 'c']
    const disagreements: string[] = []
    for (let n = 0; n < 3000; n++) {
      const text = Array.from({ length: 1 + (n % 25) }, () => pick(pieces)).join('')
      const terms = Array.from({ length: 2 + (n % 3) }, () => pick(words))
      if (orderedTermsMatcher(terms)(text) !== oracle(terms, text)) disagreements.push(JSON.stringify([terms, text]))
    }
    expect(disagreements).toEqual([])
  })
})

describe('rankHymns', () => {
  it.each([
    // equal title beats a title that starts with the phrase, which beats one that contains it
    ['santo', [hymn(3, 'Es santo'), hymn(2, 'Santo Dios'), hymn(1, 'Santo')], [1, 2, 3]],
    // a term at a word start in the title (even a partial word) beats lyric occurrences
    ['sant', [hymn(1, 'Gloria', 'sant sant sant sant sant'), hymn(2, 'Dios santo')], [2, 1]],
    // a term inside a title word is no word start
    ['anto', [hymn(1, 'Cantos'), hymn(2, 'Anto')], [2, 1]],
    // lyric occurrences count only as whole words, each one counted
    ['paz', [hymn(1, 'A', 'paz'), hymn(2, 'B', 'paz paz'), hymn(3, 'C', 'pazpaz paz, rapaz')], [2, 1, 3]],
    // stop words do not score
    ['el rey', [hymn(1, 'El camino', 'el el el'), hymn(2, 'Rey')], [2, 1]],
    // equal scores come in number order
    ['luz', [hymn(9, 'Luz'), hymn(4, 'Luz'), hymn(7, 'Luz')], [4, 7, 9]],
    ['numero', [hymn(5, 'A'), hymn(3, 'B'), hymn(4, 'C')], [3, 4, 5]],
  ])('%j', (query, hymns, expected) => {
    expect(numbersOf(rankHymns(hymns, query))).toEqual(expected)
  })

  it('puts a record without a number (an own song) after the hymns it ties with, wherever it stands', () => {
    const own = { ...hymn(0, 'Luz'), id: -1, number: Number.NaN }
    const other = { ...hymn(0, 'Luz'), id: -2, number: Number.NaN }
    expect(rankHymns([own, hymn(9, 'Luz'), other, hymn(4, 'Luz')], 'luz').map(h => h.id)).toEqual([4, 9, -1, -2])
  })

  it('uses the text after the slash', () => {
    const hymns = [hymn(12, 'Paz'), hymn(120, 'Gracia')]
    expect(numbersOf(rankHymns(hymns, '12/gracia'))).toEqual([120, 12])
  })

  it('lists the whole set by number for an empty query', () => {
    expect(numbersOf(rankHymns([hymn(3, 'c'), hymn(1, 'a')], ' '))).toEqual([1, 3])
  })
})

describe('highlighting', () => {
  it.each([
    ['santo el Señor', ['santo', 'senor']],
    ['el de la', []],
    ['12/Dios  mío', ['dios', 'mio']],
    ['luz luz', ['luz', 'luz']],
    ['(', ['(']],
  ])('words of %j are %j', (query, words) => {
    expect(highlightWords(query)).toEqual(words)
  })

  const marked = (text: string, query: string) =>
    highlightSegments(text, highlightWords(query)).filter(s => s.marked).map(s => s.text)

  it.each([
    ['Santo, santo es el Señor', 'senor santo', ['Santo', 'santo', 'Señor']],
    ['Cantad al Señor', 'ant', ['ant']], // plain substring, not bound to words
    ['Cantad al Señor', 'cant anta', ['Canta']], // overlapping occurrences merge
    ['Hay paz (en Cristo)', '(', ['(']],
    ['a.b y axb', 'a.b', ['a.b']],
    ['Jesu\u0301s es luz', 'jesus', ['Jesu\u0301s']], // decomposed input keeps its marks in the run
    ['한 amor', 'amor', ['amor']], // a character that folds to several units
    ['Nada aquí', 'xyz', []],
  ])('%j with %j marks %j', (text, query, expected) => {
    expect(marked(text, query)).toEqual(expected)
  })

  it('cuts the text into pieces that rebuild it', () => {
    const text = 'Oh Señor, mi Señor'
    const segments = highlightSegments(text, ['senor'])
    expect(segments.map(s => s.text).join('')).toBe(text)
    expect(segments).toEqual([
      { text: 'Oh ', marked: false }, { text: 'Señor', marked: true },
      { text: ', mi ', marked: false }, { text: 'Señor', marked: true },
    ])
    expect(highlightRanges(text, [])).toEqual([])
  })
})

// The catalogue shipped with the program: whatever its texts, the search must hold up over it.
const sample = JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: SearchableHymn[] }

describe('sample catalogue', () => {
  it('lists every hymn in number order for the empty query', () => {
    const ranked = rankHymns(filterHymns(sample.hymns, ''), '')
    expect(numbersOf(ranked)).toEqual(numbersOf(sample.hymns).sort((a, b) => a - b))
  })

  it.runIf(sample.hymns.length === 613).each([
    ['1', 111],
    ['61', 5],
    ['613', 1],
    ['614', 0],
    ['007', 11],
    ['0', 0],
  ])('number query %j keeps %i hymns', (query, count) => {
    expect(filterHymns(sample.hymns, query)).toHaveLength(count)
  })

  // Every fifth hymn (and the last) keeps this quick on a busy machine while covering the collection.
  const spread = sample.hymns.filter((_, i) => i % 5 === 0 || i === sample.hymns.length - 1)

  it('finds a hymn by its own title, ranked among the exact titles first', () => {
    for (const h of spread) {
      const ranked = rankHymns(filterHymns(sample.hymns, h.title), h.title)
      expect(ranked).toContain(h)
      expect(foldText(ranked[0]!.title).replace(/\s{2,}/g, ' ')).toBe(parseQuery(h.title).phrase)
    }
  })

  it('marks the query inside each title', () => {
    for (const h of sample.hymns) {
      const words = highlightWords(h.title)
      if (words.length === 0) continue
      expect(highlightRanges(h.title, words).length).toBeGreaterThan(0)
    }
  })
})

describe('first lines', () => {
  // Verse 1 (or the first part), and the refrain when the hymn is sung from it.
  function sung(number: number, title: string, verses: [verse: number, first: string][], opensWith?: number): SearchableHymn {
    const records = verses.map(([n, content], k) => ({ id: k + 1, number: n, contents: [{ id: 10 + k, content }] }))
    const open = records.find(v => v.number === (opensWith ?? 1)) ?? records[0]!
    return { id: number, number, title, verses: records, sequence: [{ verseId: open.id, verseContentId: open.contents[0]!.id }] }
  }
  it.each([
    // a hymn that opens with the line comes before one whose title holds its words
    ['junto a tu pecho', [sung(1, 'Junto al río', [[1, 'Paz en el valle\r\njunto a tu pecho']]), sung(2, 'Roca', [[1, 'Junto a tu pecho\r\nsi el miedo acecha']])], [2, 1]],
    // only the opening counts: the same line opening verse 2 is only contained
    ['junto a tu pecho', [sung(1, 'A', [[1, 'Oh Dios'], [2, 'Junto a tu pecho']]), sung(2, 'B', [[1, 'Junto a tu pecho, Señor']])], [2, 1]],
    // the refrain the hymn is sung from opens it too; the refrain of one sung from verse 1 does not
    ['gloria a dios', [sung(1, 'A', [[0, 'Gloria a Dios'], [1, 'Cantad']]), sung(2, 'B', [[0, 'Gloria a Dios'], [1, 'Cantad']], 0)], [2, 1]],
    // the line typed in full beats one that goes on, whatever the titles hold
    ['junto a tu pecho', [sung(1, 'Junto al río', [[1, 'Junto a tu pecho y nunca me olvidas']]), sung(2, 'Roca', [[1, 'Junto a tu pecho,\r\nsi el miedo acecha']])], [2, 1]],
    // a title that is the phrase stays first; one that begins with it ranks with the first lines
    ['santo dios', [sung(1, 'Gloria', [[1, 'Santo Dios, cantad']]), sung(2, 'Santo Dios', [[1, 'Cantad']]), sung(3, 'Es santo Dios', [[1, 'Cantad']]), sung(4, 'Santo Dios eterno', [[1, 'Cantad']])], [2, 4, 1, 3]],
    // one word is no phrase: a first line beginning with it is only an occurrence
    ['pecho', [sung(1, 'A', [[1, 'Pecho herido']]), sung(2, 'Pecho', [[1, 'Cantad']])], [2, 1]],
  ])('%j', (query, hymns, expected) => {
    expect(numbersOf(rankHymns(hymns, query))).toEqual(expected)
  })

  it('puts the hymns a line of the catalogue opens before those that only contain it', () => {
    const catalogue = (JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: SearchableHymn[] }).hymns
    const query = 'Junto a tu pecho'
    const opens = (h: SearchableHymn) => {
      const first = (h.verses!.find(v => v.number === 1) ?? h.verses![0]!).contents[0]!.content
      return foldText(first).replace(/[^a-z ]/g, '').startsWith('junto a tu pecho')
    }
    const ranked = rankHymns(filterHymns(catalogue, query), query)
    const firstOther = ranked.findIndex(h => !opens(h))
    expect(firstOther).toBeGreaterThan(1)
    expect(ranked.slice(firstOther).filter(opens)).toEqual([])
    // Hymn 35 opens with exactly these words.
    expect(ranked[0]?.number).toBe(35)
  })
})

describe('phrase signal', () => {
  const parts = (...contents: string[]) => contents
  it.each([
    // the words in the lyrics, not as a phrase, rank below the phrase
    ['junto a tu pecho', [hymn(1, 'Pecho', 'tu pecho junto a mi'), hymn(2, 'Otro', 'y junto a tu pecho')], [2, 1]],
    // a phrase that starts a line beats one inside a line
    ['junto a tu pecho', [hymn(1, 'A', 'canto junto a tu pecho'), hymn(2, 'B', 'Paz\r\nJunto a tu pecho, Señor')], [2, 1]],
    // punctuation, accents and case aside
    ['jesus amigo fiel', [hymn(1, 'A', 'amigo fiel jesus'), hymn(2, 'B', '¡Jesús, amigo fiel,\r\nalabad!')], [2, 1]],
    // a phrase may run over a line break
    ['fiel alabad', [hymn(1, 'A', 'fiel y alabad'), hymn(2, 'B', 'Jesús, amigo fiel,\r\nalabad')], [2, 1]],
    // a part's first line starts a line even though the lyrics are joined part after part
    ['un canto nuevo', [hymn(1, 'A', 'oh un canto nuevo'), hymn(2, 'B', ...parts('cuando amanece.', 'Un canto nuevo más allá'))], [2, 1]],
    // whole words only: "pechos" is not "pecho"
    ['tu pecho', [hymn(1, 'A', 'tu pechos tu pechos tu pechos'), hymn(2, 'B', 'en tu pecho')], [2, 1]],
    // one word is no phrase: the plain lyric count decides
    ['pecho', [hymn(1, 'A', 'Pecho\r\nx'), hymn(2, 'B', 'pecho pecho')], [2, 1]],
  ])('%j', (query, hymns, expected) => {
    expect(numbersOf(rankHymns(hymns, query))).toEqual(expected)
  })

  it('finds a hymn first from one of its lines in the catalogue', () => {
    const catalogue = (JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: SearchableHymn[] }).hymns
    const query = 'Junto a tu pecho en la casa del Padre'
    expect(rankHymns(filterHymns(catalogue, query), query)[0]?.number).toBe(219)
  })
})
