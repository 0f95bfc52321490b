// What people type as a Bible reference ("Juan 3:16", "jn 3.16", "1 Co 13", "Sal 23",
// "Apocalipsis 21:1-4, 22:5"), read by the reference parser that knows Spanish: the passage
// it names, or the text saying what is out of range. Loaded only when a query may be one: the
// parser with its Spanish book names weighs about as much as the rest of the list page's script.
import { bcv_parser } from 'bible-passage-reference-parser/esm/bcv_parser.js'
import * as spanish from 'bible-passage-reference-parser/esm/lang/es.js'
import { bookName, parseOsis, passageLabel, resolvePassage, type Versification } from './passage'

export type ReferenceReading =
  | { kind: 'passage', osis: string, label: string }
  | { kind: 'out-of-range', text: string }

/** Longer queries are read as words, never as a reference. */
export const MAX_REFERENCE_QUERY = 120

interface ParsedPoint {
  b: string
  c?: number
  v?: number
}
interface ParsedEntity {
  start?: ParsedPoint
  valid?: { valid: boolean, messages: Record<string, number | boolean | undefined> }
  indices?: [number, number]
  entities?: ParsedEntity[]
}

const common = {
  captive_end_digits_strategy: 'include',
  osis_compaction_strategy: 'bc',
  book_alone_strategy: 'ignore',
  consecutive_combination_strategy: 'separate',
} as const

// The numbers as typed, checked here against the versification with the host's own texts.
const raw = new bcv_parser(spanish).set_options({ ...common, passage_existence_strategy: 'b' })
// The parser's own checks, for what the first leaves out ("Judas 2:1", "Juan 3:0").
const checked = new bcv_parser(spanish).set_options({ ...common, invalid_passage_strategy: 'include', invalid_sequence_strategy: 'include' })

let versification: Versification | undefined
/** The parser's chapters and verses of the 66 books. */
function parserVersification(): Versification {
  if (versification) return versification
  const info = raw.translation_info()
  versification = { books: info.books.filter(b => bookName(b) !== b).map(osis => ({ osis, verses: info.chapters[osis] ?? [] })) }
  return versification
}

// Only separators may stand between the parser's matches and around them.
const SEPARATORS = /^[\s,;.]*$/

function coversAll(text: string, spans: [number, number][]): boolean {
  let at = 0
  for (const [from, to] of spans) {
    if (!SEPARATORS.test(text.slice(at, from))) return false
    at = to
  }
  return spans.length > 0 && SEPARATORS.test(text.slice(at))
}

function countText(n: number, one: string, many: string) {
  return `${n} ${n === 1 ? one : many}`
}

// The parser's refusal of a place the other reading drops, in the host's words.
function parserProblem(entity: ParsedEntity, v11n: Versification): string | null {
  const m = entity.valid?.messages ?? {}
  const start = entity.start
  if (!start || entity.valid?.valid !== false) return null
  const chapters = v11n.books.find(b => b.osis === start.b)?.verses ?? []
  const name = bookName(start.b)
  if (m.start_chapter_is_zero || m.start_chapter_not_exist_in_single_chapter_book)
    return `${name} tiene ${countText(chapters.length, 'capítulo', 'capítulos')}: no hay capítulo ${start.c ?? 0}.`
  if (m.start_verse_is_zero)
    return `${name} ${start.c} tiene ${countText(chapters[(start.c ?? 1) - 1] ?? 0, 'versículo', 'versículos')}: no hay versículo 0.`
  return null
}

function leaves(entities: ParsedEntity[]): ParsedEntity[] {
  return entities.flatMap(e => (e.entities?.length ? leaves(e.entities) : [e]))
}

/**
 * `query` read as a Bible reference: the passage it names (OSIS and its Spanish label), the text
 * saying what is out of range, or null when it is not a reference as a whole.
 */
export function readReference(query: string): ReferenceReading | null {
  const text = query.trim()
  if (text.length > MAX_REFERENCE_QUERY || !/\d/.test(text) || !/\p{L}/u.test(text)) return null
  const v11n = parserVersification()
  raw.parse(text)
  const found = raw.osis_and_indices()
  if (coversAll(text, found.map(f => f.indices))) {
    const parts = parseOsis(found.map(f => f.osis).join(','))
    if (!parts) return null
    const resolved = resolvePassage(v11n, parts, 'RV1909')
    if ('problem' in resolved) return { kind: 'out-of-range', text: resolved.problem }
    return { kind: 'passage', osis: found.map(f => f.osis).join(','), label: passageLabel(parts) }
  }
  checked.parse(text)
  const entities = checked.parsed_entities() as unknown as ParsedEntity[]
  const spans = entities.flatMap(e => (e.indices ? [e.indices] : []))
  if (!coversAll(text, spans)) return null
  for (const entity of leaves(entities)) {
    const problem = parserProblem(entity, v11n)
    if (problem) return { kind: 'out-of-range', text: problem }
  }
  return null
}
