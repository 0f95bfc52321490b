// Singing only some verses of a recorded hymn: which sung steps stay, and where the track
// has to jump so that the sound and the lit word move together. The jump points come from
// the timing file: a skipped part is left just before its first word and the next kept part
// is entered just before its own, so the interlude before it still leads in. Pure functions.
import type { Hymn, WordCue } from './catalogue'
import { splitLyricLines, toleranceFor } from './lyrics'
import type { VerseChoice } from './servicePlan'

type SequenceHymn = Pick<Hymn, 'sequence' | 'verses'>

/** How long before its first word a part is entered (the sync tool's own lead). */
const WORD_LEAD = 0.02
/** Entering a part a hair after its step time keeps a seek that lands early off the part before. */
const LAND_SLACK = 0.01
/** How far before a segment's start the clock may read after a seek and still count as inside. */
const SEEK_SLACK = 0.25
/** A crossing seen later than this after a segment's end is taken for a seek by the user. */
const CROSSING_WINDOW = 0.5

interface SeekSegment {
  /** Track time where this stretch starts. */
  from: number
  /** Track time where it ends; null runs to the end of the track. */
  to: number | null
}

export interface SeekPlan {
  /** Stretches of the track in the order they are played. */
  segments: SeekSegment[]
  /** Per sequence step: whether it is sung at all. */
  shown: boolean[]
}

export interface VerseOptions {
  /** Numbered verses the recording sings, ascending. */
  verses: number[]
  /** The recording sings a refrain. */
  hasRefrain: boolean
}

function verseNumbers(hymn: SequenceHymn): (number | null)[] {
  return hymn.sequence.map(step => hymn.verses.find(v => v.id === step.verseId)?.number ?? null)
}

export function verseOptions(hymn: SequenceHymn): VerseOptions {
  const numbers = verseNumbers(hymn)
  const verses = [...new Set(numbers.filter((n): n is number => n !== null && n > 0))].sort((a, b) => a - b)
  return { verses, hasRefrain: numbers.includes(0) }
}

/**
 * The steps sung, in order. A skipped verse takes the refrain sung after it along; a refrain
 * sung before the first verse always stays. Leaving out every verse is taken as no choice.
 * "Repeat the last refrain" sings the last kept refrain step(s) once more right after.
 */
export function playOrder(hymn: SequenceHymn, choice: VerseChoice): number[] {
  const numbers = verseNumbers(hymn)
  let group = 0
  const kept: number[] = []
  numbers.forEach((n, k) => {
    if (n !== null && n > 0) group = n
    if (group === 0 || !choice.skip.includes(group)) kept.push(k)
  })
  const sung = kept.some(k => (numbers[k] ?? 0) > 0) || !numbers.some(n => (n ?? 0) > 0)
  const order = sung ? kept : numbers.map((_, k) => k)
  if (!choice.repeatRefrain) return order

  // The last run of refrain steps (a refrain may be split in parts).
  let end = -1
  for (let i = order.length - 1; i >= 0; i--) {
    if (numbers[order[i]!] === 0) {
      end = i
      break
    }
  }
  if (end < 0) return order
  let start = end
  while (start > 0 && numbers[order[start - 1]!] === 0 && order[start - 1] === order[start]! - 1) start--
  return [...order.slice(0, end + 1), ...order.slice(start, end + 1), ...order.slice(end + 1)]
}

interface StepSpan {
  /** Leave the track here to avoid this step (never after its step time). */
  cut: number
  /** Enter the track here to sing this step (never before its step time). */
  land: number
  /** End of its last timed word, when it has any. */
  lastEnd: number | null
}

function stepSpans(hymn: SequenceHymn, cues: readonly WordCue[]): StepSpan[] {
  const steps = hymn.sequence
  return steps.map((step, k) => {
    const start = step.timestamp
    const next = steps[k + 1]?.timestamp
    const from = start - toleranceFor(start)
    const until = next === undefined ? Number.POSITIVE_INFINITY : next - toleranceFor(next)
    let first = Number.POSITIVE_INFINITY
    let lastEnd: number | null = null
    for (const cue of cues) {
      const s = cue.times.start
      if (!(s >= from && s < until)) continue
      first = Math.min(first, s)
      const e = cue.times.end
      if (Number.isFinite(e)) lastEnd = Math.max(lastEnd ?? e, e)
    }
    if (!Number.isFinite(first)) return { cut: start, land: start + LAND_SLACK, lastEnd }
    const onset = first - WORD_LEAD
    return { cut: Math.min(start, onset), land: Math.max(start, onset) + LAND_SLACK, lastEnd }
  })
}

/**
 * Where the track jumps for this choice, or null when the whole hymn is sung (or when there
 * is no timing file to find the parts by).
 */
export function buildSeekPlan(hymn: SequenceHymn, cues: readonly WordCue[] | null | undefined, choice: VerseChoice): SeekPlan | null {
  const n = hymn.sequence.length
  if (!cues || cues.length === 0 || n === 0) return null
  const spans = stepSpans(hymn, cues)
  const order = playOrder(hymn, choice)
  if (order.length === n && order.every((k, i) => k === i)) return null

  const segments: SeekSegment[] = []
  let from = 0
  if (order[0] !== 0) {
    segments.push({ from: 0, to: spans[0]!.cut })
    from = spans[order[0]!]!.land
  }
  for (let i = 0; i < order.length; i++) {
    const cur = order[i]!
    const next = order[i + 1]
    if (next === cur + 1) continue
    if (next === undefined) {
      segments.push({ from, to: cur === n - 1 ? null : spans[cur + 1]!.cut })
      break
    }
    // Turning back after the closing step needs the end of its last word.
    const to = cur + 1 < n ? spans[cur + 1]!.cut : spans[cur]!.lastEnd
    if (to === null) return buildSeekPlan(hymn, cues, { ...choice, repeatRefrain: false })
    segments.push({ from, to })
    from = spans[next]!.land
  }
  const shown = hymn.sequence.map((_, k) => order.includes(k))
  return { segments, shown }
}

export interface FollowStep {
  /** The segment now being played. */
  segment: number
  /** Seek the track here. */
  seekTo?: number
  /** The chosen verses are over: stop as at the end of the track. */
  end?: boolean
}

/**
 * What the player does at track time t, having been in `segment`: nothing, jump to the next
 * stretch, or stop. A time outside the segment that is not a plain crossing of its end (the
 * user moved the seek bar) finds the stretch holding t, or the next one after it.
 */
export function followSeekPlan(plan: SeekPlan, segment: number, t: number): FollowStep {
  const segs = plan.segments
  const here = segs[segment]
  if (here && t >= here.from - SEEK_SLACK && (here.to === null || t < here.to)) return { segment }
  if (here && here.to !== null && t >= here.to && t < here.to + CROSSING_WINDOW) {
    const next = segs[segment + 1]
    return next ? { segment: segment + 1, seekTo: next.from } : { segment, end: true }
  }
  const holding = segs.findIndex(s => t >= s.from && (s.to === null || t < s.to))
  if (holding >= 0) return { segment: holding }
  const after = segs.findIndex(s => s.from > t)
  if (after >= 0) return { segment: after, seekTo: segs[after]!.from }
  return { segment: Math.max(0, segs.length - 1), end: true }
}

/**
 * The record the lyric stage (and the projection) draws from: steps that are not sung point
 * at no verse, so the stage never shows them, even when the seek bar is dragged onto one.
 */
export function filterSequence<T extends SequenceHymn>(hymn: T, plan: SeekPlan | null): T {
  return hideSteps(hymn, plan ? hiddenSteps(plan) : [])
}

/** Indexes of the sequence steps a plan never sings. */
export function hiddenSteps(plan: SeekPlan | null): number[] {
  if (!plan) return []
  return plan.shown.flatMap((shown, k) => (shown ? [] : [k]))
}

/** The record with the given steps pointing at no verse (the projection's side of filterSequence). */
export function hideSteps<T extends SequenceHymn>(hymn: T, hidden: readonly number[]): T {
  if (hidden.length === 0) return hymn
  return { ...hymn, sequence: hymn.sequence.map((step, k) => (hidden.includes(k) ? { ...step, verseId: -1 } : step)) }
}

/** The first printed line of the first part sung with this choice. */
export function firstLine(hymn: SequenceHymn, choice: VerseChoice): string {
  const first = playOrder(hymn, choice)[0]
  const step = first === undefined ? undefined : hymn.sequence[first]
  const verse = step ? hymn.verses.find(v => v.id === step.verseId) : undefined
  const text = verse?.contents.find(c => c.id === step!.verseContentId)?.content ?? verse?.contents[0]?.content ?? ''
  return splitLyricLines(text)[0]?.join(' ') ?? ''
}

/** "Estrofas 1, 3" for the verses sung out of `verses`; empty when all are, or none. */
export function versesSung(verses: readonly number[], skip: readonly number[]): string {
  const sung = verses.filter(v => !skip.includes(v))
  return sung.length > 0 && sung.length < verses.length ? `${sung.length === 1 ? 'Estrofa' : 'Estrofas'} ${sung.join(', ')}` : ''
}

/** "Estrofas 1, 3 · último coro dos veces"; empty for the whole hymn. */
export function verseSummary(hymn: SequenceHymn, choice: VerseChoice): string {
  return choiceSummary(verseOptions(hymn), choice)
}

/** The same for any item's verse options (an own song has no "last refrain once more"). */
export function choiceSummary({ verses, hasRefrain }: VerseOptions, choice: VerseChoice): string {
  const parts: string[] = []
  const sung = versesSung(verses, choice.skip)
  if (sung) parts.push(sung)
  if (choice.repeatRefrain && hasRefrain) parts.push('último coro dos veces')
  return parts.join(' · ')
}
