// An own song as a presentation item: each part is a part ("Estrofa 1", "Coro"), the sung order
// gives the steps (timed when its recording has been marked), the recording is its audio. Pure.
import { itemLine, leaveOutSteps, shownStep, type ItemPart, type ItemRef, type PresentationItem } from './presentationItem'
import { versesSung } from './seekPlan'
import type { VerseChoice } from './servicePlan'
import { effectiveOrder, partLabel, type Song } from './song'

/** What a search result and the plan show before an own song's title. */
export const SONG_BADGE = 'Propio'

export function songRef(id: string): ItemRef {
  return { kind: 'song', id }
}

/** The song id a reference names, or null for another kind. */
export function songIdOf(ref: ItemRef | null | undefined): string | null {
  return ref?.kind === 'song' ? ref.id : null
}

/** The address of an own song's page. */
export function songPath(id: string): string {
  return `/cantos/canto?id=${encodeURIComponent(id)}`
}

function verseNumber(name: string): number | undefined {
  const match = /^v(\d+)/.exec(name)
  return match ? Number(match[1]) : undefined
}

// Built once per record: the stage asks on every frame, the record stays the same object.
const items = new WeakMap<Song, PresentationItem>()

/**
 * The item of a song. Its steps are timed only when the marks were made for this sung order (one
 * start per entry); otherwise the operator steps through the parts.
 */
export function songItem(song: Song): PresentationItem {
  const cached = items.get(song)
  if (cached) return cached
  const parts: ItemPart[] = song.parts.map((p) => {
    const verse = verseNumber(p.name)
    return { label: partLabel(p.name), lines: p.lines, refrain: p.name.startsWith('c'), ...(verse ? { verse } : {}) }
  })
  const order = effectiveOrder(song)
  const index = new Map(song.parts.map((p, i) => [p.name, i]))
  const starts = song.timings?.starts
  const timed = !!song.recording && !!starts && starts.length === order.length
  const item: PresentationItem = {
    ref: songRef(song.id),
    badge: '',
    title: song.title,
    parts,
    steps: order.map((name, k) => ({ part: index.get(name)!, at: timed ? starts[k]! : null })),
    cues: song.timings?.cues ?? null,
    audio: song.recording ? { source: 'song-recording', songId: song.id, type: song.recording.type } : null,
  }
  items.set(song, item)
  return item
}

/** The numbered verses a song has, in the order they are written. */
export function songVerses(item: Pick<PresentationItem, 'parts'>): number[] {
  return [...new Set(item.parts.flatMap(p => (p.verse ? [p.verse] : [])))]
}

/** The song as today's plan sings it: the steps of its left-out verses show no words. */
export function plannedSongItem(song: Song, choice: Pick<VerseChoice, 'skip'> | null | undefined): PresentationItem {
  const whole = songItem(song)
  const skip = choice?.skip ?? []
  const hidden = whole.steps.flatMap((step, k) => (skip.includes(whole.parts[step.part]?.verse ?? 0) ? [k] : []))
  return leaveOutSteps(whole, hidden)
}

/** What the printed order shows under a planned song's title: its first sung line and the verses sung. */
export function plannedSongLines(song: Song, choice: Pick<VerseChoice, 'skip'>): { firstLine: string, verses: string } {
  const item = plannedSongItem(song, choice)
  const first = shownStep(item, -1)
  return { firstLine: first === null ? '' : itemLine(item, first), verses: versesSung(songVerses(item), choice.skip) }
}
