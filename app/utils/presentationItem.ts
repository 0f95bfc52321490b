// What the stage, the lyric engine, the plan and the projection present: one item with a kind.
// A hymn, an own song and a Bible passage all reach the wall as the same record: a reference
// that names it for good, a title, its parts (labelled printed text) and the order they are
// shown in, timed when a track drives them. Pure: no Vue, no window.
//
// A new kind plugs in here and nowhere else on the stage's road:
//   1. add its name to ItemKind (and ITEM_KINDS); its `id` is any text that names one item of
//      that kind for good (a hymn's number, a song's key in its library, a passage's reference);
//   2. write an adapter from its own record to PresentationItem (see hymnItem.ts): parts with
//      their labels and lines, steps in the order they are shown (timed only if a track drives
//      them), and its audio, when it has any, as a variant of ItemAudio;
//   3. give the plan a way to find the record by its reference again (usePlanItems).
// The stage, the live controls, "Siguiente", the projection and the plan then take it as is.
import type { WordCue } from './catalogue'

export type ItemKind = 'hymn' | 'song' | 'passage'
const ITEM_KINDS: readonly ItemKind[] = ['hymn', 'song', 'passage']

/** Names one item for good: what the plan stores and the stage messages carry. */
export interface ItemRef {
  kind: ItemKind
  id: string
}

export interface ItemPart {
  /** How the operator and the wall name it: "Estrofa 1", "Coro", "Juan 3:16". */
  label: string
  /** The printed lines, markers of the source taken out. */
  lines: string[]
  /** A refrain: set apart from the verses on the wall. */
  refrain: boolean
  /** The numbered verse this part belongs to (1, 2, …), when the kind has verses to choose from. */
  verse?: number
  /** Shown under the words on the wall: a passage's reference and version. */
  caption?: string
}

export interface ItemStep {
  /** Index into `parts`; -1 shows no words (a step left out of today's singing). */
  part: number
  /** Seconds from the start of the track where the step begins; null when nothing times it. */
  at: number | null
}

/** @public Where an item's sound comes from. Other kinds add their own variant. */
export type ItemAudio = {
  source: 'hymn-track'
  hymnId: number
  number: number
  mp3Filename: string
  hasAcapella: boolean
} | {
  /** An own song's recording, kept in its library. */
  source: 'song-recording'
  songId: string
  type: string
}

export interface PresentationItem {
  ref: ItemRef
  /** Shown before the title on the title card and in lists ("219"); may be empty. */
  badge: string
  title: string
  parts: ItemPart[]
  /** The order the parts are shown in (sung order); a part may come more than once. */
  steps: ItemStep[]
  /** Word timings of the track, when the item has them. */
  cues: readonly WordCue[] | null
  audio: ItemAudio | null
}

/** The part of an item that the stage draws: what crosses to the projection. */
export type StageItem = Pick<PresentationItem, 'ref' | 'badge' | 'title' | 'parts' | 'steps' | 'cues'>

function isItemKind(value: unknown): value is ItemKind {
  return typeof value === 'string' && (ITEM_KINDS as readonly string[]).includes(value)
}

/** "hymn:219": one text per item, for maps, keys and comparisons. */
export function itemKey(ref: ItemRef): string {
  return `${ref.kind}:${ref.id}`
}

export function sameItem(a: ItemRef | null | undefined, b: ItemRef | null | undefined): boolean {
  return !!a && !!b && a.kind === b.kind && a.id === b.id
}

/** References are short texts: anything longer is taken for damage. */
const REF_ID_MAX = 200

/** A reference read from outside (a stored plan, a message), or null when it is not one. */
export function readItemRef(data: unknown): ItemRef | null {
  if (!data || typeof data !== 'object' || Array.isArray(data)) return null
  const r = data as Record<string, unknown>
  if (!isItemKind(r.kind) || typeof r.id !== 'string') return null
  const id = r.id.trim()
  if (id === '' || id.length > REF_ID_MAX) return null
  return { kind: r.kind, id }
}

/** Every step of the item times itself on the track: the track can lead the stage. */
export function isTimed(item: Pick<PresentationItem, 'steps'>): boolean {
  return item.steps.length > 0 && item.steps.every(s => s.at !== null && Number.isFinite(s.at))
}

/** The item with the given steps showing no words (left out of today's singing). */
export function leaveOutSteps<T extends Pick<PresentationItem, 'steps'>>(item: T, hidden: readonly number[]): T {
  if (hidden.length === 0) return item
  return { ...item, steps: item.steps.map((step, k) => (hidden.includes(k) ? { ...step, part: -1 } : step)) }
}

/** The step after `from` (or before it) that shows words, or null when there is none. */
export function shownStep(item: Pick<PresentationItem, 'steps' | 'parts'>, from: number, direction: 1 | -1 = 1): number | null {
  for (let k = from + direction; k >= 0 && k < item.steps.length; k += direction) {
    const part = item.steps[k]!.part
    if (part >= 0 && part < item.parts.length) return k
  }
  return null
}

/** The part a step shows, or null for a step without words. */
function stepPart(item: Pick<PresentationItem, 'steps' | 'parts'>, step: number): ItemPart | null {
  const index = item.steps[step]?.part
  return index === undefined || index < 0 ? null : item.parts[index] ?? null
}

/** The first line of the part a step shows, for "Siguiente: …"; '' for a step without words. */
export function itemLine(item: Pick<PresentationItem, 'steps' | 'parts'>, step: number): string {
  return stepPart(item, step)?.lines[0] ?? ''
}

// Markers that hymnals print for the singers' eyes (a "(*)" pointing at a footnote, a lone
// asterisk), never meant for the wall.
const MARKER = /\s*\((?:[*+†‡§#]+|\d*\*+)\)|(?<=^|\s)[*†‡]+(?=\s|$)/gu

/** A printed text as lines for the stage: markers out, spaces tidied, empty lines kept out. */
export function printedLines(text: string): string[] {
  return text.split(/\r?\n/)
    .map(line => line.replace(MARKER, '').replace(/\s+/g, ' ').trim())
    .filter(line => line !== '')
}

/** A part's lines as one text, as the lyric engine reads it. */
export function partText(part: ItemPart): string {
  return part.lines.join('\n')
}

const ITEM_END: Record<ItemKind, string> = { hymn: 'fin del himno', song: 'fin del canto', passage: 'fin del pasaje' }

/** What "Siguiente: …" says after the item's last part outside a plan. */
export function itemEnd(ref: ItemRef | null | undefined): string {
  return ref ? ITEM_END[ref.kind] : ''
}

/**
 * The tile label of each step shown: the part's own label, and for a verse shown again in the
 * order (a song that sings "Estrofa 2" twice) which time it is, so the two tiles differ. Refrains
 * come back after every verse and keep their label. '' for a step without words.
 */
export function stepLabels(item: Pick<PresentationItem, 'steps' | 'parts'>): string[] {
  const seen = new Map<number, number>()
  return item.steps.map((step) => {
    const part = item.parts[step.part]
    if (step.part < 0 || !part) return ''
    const times = (seen.get(step.part) ?? 0) + 1
    seen.set(step.part, times)
    return times > 1 && !part.refrain ? `${part.label} (${times}.ª vez)` : part.label
  })
}
