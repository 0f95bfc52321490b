// The church's own songs: the record, the part names and their Spanish labels, and the "Letra"
// text of the editor (parts separated by blank lines, an optional label on a part's first line).
// Pure: no Vue, no window.
import type { WordCue } from './catalogue'
import { foldText } from './text'

/**
 * One part of a song. `name` follows the short names of song files: "v1", "v2" … (verses), "c"
 * (chorus; "c2" for a second one), "p" (pre-chorus), "b" (bridge), "e" (ending), "i" (intro),
 * "o" (any other).
 */
export interface SongPart {
  name: string
  lines: string[]
}

/** What a song file or the editor gives: everything but what the library adds. */
export interface SongDraft {
  title: string
  author: string
  copyright: string
  parts: SongPart[]
  /** Part names in sung order; a name may repeat. Empty means the parts as written. */
  order: string[]
}

/** The words of the sung order marked against the recording. */
export interface SongTimings {
  /** One per sung word, in sung order (the sync tool's word list). */
  cues: WordCue[]
  /** Start of each entry of the sung order, seconds; as long as the order it was made for. */
  starts: number[]
}

interface SongRecording {
  /** Name of the stored copy inside the library. */
  file: string
  /** Media type the audio element gets. */
  type: string
  /** Name of the file it was taken from, shown to the user. */
  name: string
  size: number
}

/** A song as it is handed to the library to keep, with a new recording to copy in, if any. */
export interface StoredSong extends Omit<Song, 'updatedAt'> {
  recordingSource?: { path: string, entry?: string } | null
}

export interface Song extends SongDraft {
  id: string
  timings: SongTimings | null
  recording: SongRecording | null
  /** ISO times. */
  createdAt: string
  updatedAt: string
}

/** Why a song file could not be read, as the user reads it after the file's name. */
export class SongFileError extends Error {}

type PartKind = 'v' | 'c' | 'p' | 'b' | 'e' | 'i' | 'o'

const KIND_LABELS: Record<PartKind, string> = {
  v: 'Estrofa',
  c: 'Coro',
  p: 'Pre-coro',
  b: 'Puente',
  e: 'Final',
  i: 'Introducción',
  o: 'Otro',
}

// Folded words that name a kind, Spanish first; English ones come in files from other programs.
const KIND_WORDS: [RegExp, PartKind][] = [
  [/^(estrofa|verso|verse|stanza)$/, 'v'],
  [/^(pre-?coro|pre-?estribillo|pre-?chorus)$/, 'p'],
  [/^(coro|estribillo|chorus|refrain)$/, 'c'],
  [/^(puente|bridge)$/, 'b'],
  [/^(final|outro|ending|coda)$/, 'e'],
  [/^(intro|introduccion)$/, 'i'],
]

const NAME = /^([vcpbeio])(\d*)([a-z]?)$/
const LABEL_LINE = /^[[(]?\s*([a-z-]+(?:\s+[a-z-]+)?)\s*(\d{1,3})?\s*\.?\s*[\])]?\s*:?$/

/** The kind of a part name ("v2" → "v"); names from files that fit no kind count as "o". */
function kindOf(name: string): PartKind {
  const match = NAME.exec(name)
  return match ? match[1] as PartKind : 'o'
}

/** "v1" → "Estrofa 1", "c" → "Coro", "c2" → "Coro 2", "p" → "Pre-coro", "v1a" → "Estrofa 1a". */
export function partLabel(name: string): string {
  const match = NAME.exec(name)
  if (!match) return name
  const label = KIND_LABELS[match[1] as PartKind]
  const number = match[2] ?? ''
  if (match[1] === 'v') return `${label} ${number || '1'}${match[3] ?? ''}`
  return number && number !== '1' ? `${label} ${number}${match[3] ?? ''}` : label
}

export interface LabelLine {
  kind: PartKind
  /** The number written after the word, if any. */
  number: number | null
}

/**
 * The label a line stands for: "Coro", "coro:", "ESTROFA 2", "Pre-coro", "Final:", "[Chorus]",
 * "Verso 3." (case, accents, brackets and a colon aside); null for a line of lyrics.
 */
export function readLabelLine(line: string): LabelLine | null {
  const folded = foldText(line.trim())
  if (folded.length === 0 || folded.length > 24) return null
  const match = LABEL_LINE.exec(folded)
  if (!match) return null
  const word = match[1]!.replace(/\s+/g, '')
  const found = KIND_WORDS.find(([pattern]) => pattern.test(word))
  if (!found) return null
  return { kind: found[1], number: match[2] ? Number(match[2]) : null }
}

/** Names parts as they come: labelled ones by their label, the others as the next verse. */
export class PartNamer {
  private readonly used = new Set<string>()
  private lastVerse = 0

  /** A fresh name for a part of `kind` (numbered as written when free). */
  name(label: LabelLine | null): string {
    const kind = label?.kind ?? 'v'
    if (kind === 'v') {
      let n = label?.number ?? this.lastVerse + 1
      while (this.used.has(`v${n}`)) n++
      this.lastVerse = Math.max(this.lastVerse, n)
      return this.take(`v${n}`)
    }
    const wanted = label?.number && label.number > 1 ? `${kind}${label.number}` : kind
    if (!this.used.has(wanted)) return this.take(wanted)
    let n = 2
    while (this.used.has(`${kind}${n}`)) n++
    return this.take(`${kind}${n}`)
  }

  /** Keeps a file's own name for a part, or gives a fresh one of its kind when it is taken. */
  take(name: string): string {
    if (this.used.has(name)) return this.name({ kind: kindOf(name), number: null })
    this.used.add(name)
    const match = NAME.exec(name)
    if (match?.[1] === 'v' && match[2]) this.lastVerse = Math.max(this.lastVerse, Number(match[2]))
    return name
  }
}

/** One written part: its label line (if any) and its lines of lyrics. */
export interface WrittenPart {
  label: LabelLine | null
  lines: string[]
}

/**
 * Blocks of lines separated by blank lines; a block's first line may be a label. A label alone on
 * its block names the block that follows it.
 */
export function splitWrittenParts(lines: readonly string[]): WrittenPart[] {
  const parts: WrittenPart[] = []
  let pending: LabelLine | null = null
  let block: string[] = []
  const flush = () => {
    if (block.length === 0) return
    const own = readLabelLine(block[0]!)
    const body = own ? block.slice(1) : block
    block = []
    if (body.length === 0) {
      pending = own
      return
    }
    parts.push({ label: own ?? pending, lines: body })
    pending = null
  }
  for (const raw of lines) {
    const line = raw.trim()
    if (line === '') flush()
    else block.push(line)
  }
  flush()
  return parts
}

function sameLines(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((line, i) => foldText(line) === foldText(b[i]!))
}

/**
 * Parts and sung order from written parts. A part written again with the same label and the same
 * lines (the chorus printed after every verse) is the same part sung again, not a new one.
 */
export function namePartsInOrder(written: readonly WrittenPart[]): { parts: SongPart[], order: string[] } {
  const namer = new PartNamer()
  const parts: SongPart[] = []
  const order: string[] = []
  for (const w of written) {
    const repeat = w.label && w.label.kind !== 'v'
      ? parts.find(p => kindOf(p.name) === w.label!.kind && sameLines(p.lines, w.lines))
      : undefined
    if (repeat) {
      order.push(repeat.name)
      continue
    }
    const name = namer.name(w.label)
    parts.push({ name, lines: w.lines })
    order.push(name)
  }
  return { parts, order }
}

/** The editor's "Letra" read into parts and the order in which they were written. */
export function readLyricsText(text: string): { parts: SongPart[], order: string[] } {
  return namePartsInOrder(splitWrittenParts(text.split(/\r\n|\r|\n/)))
}

/** The "Letra" text of parts: each part under its label, parts separated by a blank line. */
export function writeLyricsText(parts: readonly SongPart[]): string {
  return parts.map(p => [partLabel(p.name), ...p.lines].join('\n')).join('\n\n')
}

/** The sung order that names only existing parts; every part once when it names none. */
export function effectiveOrder(song: Pick<SongDraft, 'parts' | 'order'>): string[] {
  const names = new Set(song.parts.map(p => p.name))
  const order = song.order.filter(name => names.has(name))
  return order.length > 0 ? order : song.parts.map(p => p.name)
}

/** "Coro" after each verse: the common order of a song with one chorus. */
export function chorusAfterEachVerse(parts: readonly SongPart[]): string[] {
  const chorus = parts.find(p => kindOf(p.name) === 'c')
  if (!chorus) return parts.map(p => p.name)
  const order: string[] = []
  for (const part of parts) {
    if (part === chorus) continue
    order.push(part.name)
    if (kindOf(part.name) === 'v') order.push(chorus.name)
  }
  if (!order.includes(chorus.name)) order.unshift(chorus.name)
  return order
}
