// Lyric follow engine: from the playback time, the hymn record and the word cues,
// which verse part is on screen and which word is being sung. The player asks on every
// frame. The answers depend on the arguments alone; wordRows keeps the last step's cue
// window and its alignment between calls (see cueWindow), which only saves the work.
import type { WordCue } from './catalogue'
import { partText, type ItemPart, type ItemStep, type PresentationItem } from './presentationItem'
import { foldText } from './text'

export interface LyricWord {
  /** Cue id in the timed case, running index within the part otherwise. */
  id: number
  text: string
  isCurrent: boolean
  isPast: boolean
}

export type LyricDensity = 'compact' | 'regular' | 'spacious'

export interface CurrentItem {
  part: ItemPart
  /** Index of the step in the item's order. */
  step: number
  /** The part's lines, one per line. */
  content: string
  /** Seconds until the next step, or until the end of the track for the last one. */
  duration: number
  sequence: { start: number, end: number, hasNext: boolean }
}

/** What the engine reads of an item: its parts and the order they are shown in. */
export type StageRecord = Pick<PresentationItem, 'parts' | 'steps'>

const NOT_WORD_CHAR = /[^a-z0-9]/g
const WHITE_RUN = /\s+/
const LINE_BREAK = /\r?\n/

/** "¡Señor!" → "senor": the form in which printed and timed words are compared. */
export function normalizeWord(word: string): string {
  return foldText(word).replace(NOT_WORD_CHAR, '')
}

/** The printed lines of a part, each as its words; lines without words are dropped. */
export function splitLyricLines(text: string): string[][] {
  const lines: string[][] = []
  for (const raw of text.split(LINE_BREAK)) {
    const words = raw.trim().split(WHITE_RUN).filter(w => w.length > 0)
    if (words.length > 0) lines.push(words)
  }
  return lines
}

/**
 * Index of the word being sung at time t, or -1 before the first cue. A word stays
 * current after its end until the next one starts; among cues sharing a start the
 * first one still running wins.
 */
export function findCurrentCueIndex(cues: readonly WordCue[], t: number): number {
  let latest = Number.NEGATIVE_INFINITY
  for (const cue of cues) {
    const start = cue.times.start
    if (start <= t && start > latest) latest = start
  }
  if (latest === Number.NEGATIVE_INFINITY) return -1
  let found = -1
  for (let i = 0; i < cues.length; i++) {
    const cue = cues[i]!
    if (cue.times.start === latest) {
      found = i
      if (t <= cue.times.end) return i
    }
  }
  return found
}

/**
 * The printed line of each cue, found by aligning the cue words with the printed
 * words (edit distance, one flat table). Lines never go backwards along the cues.
 */
export function alignCuesToLines(cues: readonly WordCue[], content: string): number[] {
  const lines = splitLyricLines(content)
  const allZero = () => cues.map(() => 0)
  if (lines.length <= 1) return allZero()

  const lyricWords: string[] = []
  const lyricLine: number[] = []
  lines.forEach((words, line) => {
    for (const w of words) {
      lyricWords.push(normalizeWord(w))
      lyricLine.push(line)
    }
  })

  const cueWords: string[] = []
  const cueOf: number[] = []
  cues.forEach((cue, index) => {
    const words = cue.text.trim().split(WHITE_RUN).filter(w => w.length > 0)
    if (words.length === 0) {
      cueWords.push('')
      cueOf.push(index)
    }
    for (const w of words) {
      cueWords.push(normalizeWord(w))
      cueOf.push(index)
    }
  })
  if (cueWords.length === 0 || lyricWords.length === 0) return allZero()

  const n = cueWords.length
  const m = lyricWords.length
  const width = m + 1
  const d = new Int32Array((n + 1) * width)
  for (let j = 0; j <= m; j++) d[j] = j
  for (let i = 1; i <= n; i++) {
    const row = i * width
    const prev = row - width
    d[row] = i
    const cw = cueWords[i - 1]
    for (let j = 1; j <= m; j++) {
      const diag = d[prev + j - 1]! + (cw === lyricWords[j - 1] ? 0 : 1)
      const up = d[prev + j]! + 1
      const left = d[row + j - 1]! + 1
      d[row + j] = diag < up ? (diag < left ? diag : left) : (up < left ? up : left)
    }
  }

  // Walk back from the corner, preferring a match or substitution.
  const wordLine = new Int32Array(n).fill(-1)
  let i = n
  let j = m
  while (i > 0 || j > 0) {
    const here = d[i * width + j]!
    if (i > 0 && j > 0 && here === d[(i - 1) * width + j - 1]! + (cueWords[i - 1] === lyricWords[j - 1] ? 0 : 1)) {
      wordLine[i - 1] = lyricLine[j - 1]!
      i--
      j--
    }
    else if (i > 0 && here === d[(i - 1) * width + j]! + 1) {
      i--
    }
    else {
      j--
    }
  }

  for (let k = 0; k < n; k++) {
    if (wordLine[k] === -1) wordLine[k] = k === 0 ? 0 : wordLine[k - 1]!
  }

  const cueLine = new Array<number>(cues.length).fill(-1)
  for (let k = 0; k < n; k++) {
    const c = cueOf[k]!
    if (cueLine[c] === -1) cueLine[c] = wordLine[k]!
  }
  return cueLine
}

function rowsFromLines(cues: readonly WordCue[], lineOf: readonly number[], t: number): LyricWord[][] {
  const current = findCurrentCueIndex(cues, t)
  const byLine = new Map<number, LyricWord[]>()
  cues.forEach((cue, index) => {
    const line = lineOf[index]!
    let row = byLine.get(line)
    if (!row) {
      row = []
      byLine.set(line, row)
    }
    row.push({
      id: cue.id,
      text: cue.text.trim(),
      isCurrent: index === current,
      isPast: current >= 0 && index < current,
    })
  })
  return [...byLine.keys()].sort((a, b) => a - b).map(line => byLine.get(line)!)
}

/** Even spread: the words of the part lit in proportion to the time elapsed in it. */
export function buildProportionalRows(content: string, elapsed: number, duration: number): LyricWord[][] {
  const lines = splitLyricLines(content)
  const total = lines.reduce((sum, words) => sum + words.length, 0)
  if (total === 0) return []
  const current = duration > 0 ? Math.floor((elapsed / duration) * total) : -1
  let index = 0
  return lines.map(words => words.map((text) => {
    const id = index++
    return { id, text, isCurrent: id === current, isPast: current >= 0 && id < current }
  }))
}

/** How much text a part holds, which picks the type size of the lyric block. */
export function lyricDensity(content: string): LyricDensity {
  const lines = splitLyricLines(content)
  if (lines.length >= 5 || lines.some(words => words.join(' ').length > 48)) return 'compact'
  if (lines.length <= 2) return 'spacious'
  return 'regular'
}

/** Index of the step shown at `time` (the last timed step started by then), -1 before the first. */
export function partAt(steps: readonly Pick<ItemStep, 'at'>[], time: number): number {
  let at = -1
  for (let k = 0; k < steps.length; k++) {
    const start = steps[k]!.at
    if (start !== null && start <= time) at = k
  }
  return at
}

/** The step being shown at time t, or null (before the first step, or a step without words). */
export function currentItem(record: StageRecord | null | undefined, time: number, trackDuration: number): CurrentItem | null {
  return stepItem(record, partAt(record?.steps ?? [], time), trackDuration)
}

/** The step at `index` as the stage shows it, or null (out of range, or a step without words). */
export function stepItem(record: StageRecord | null | undefined, index: number, trackDuration: number): CurrentItem | null {
  const steps = record?.steps
  const step = steps?.[index]
  if (!steps || !step || index < 0) return null
  const part = record.parts[step.part]
  if (step.part < 0 || !part) return null
  const start = step.at ?? 0
  const next = steps[index + 1]
  const end = next ? next.at ?? start : trackDuration
  return {
    part,
    step: index,
    content: partText(part),
    duration: end - start,
    sequence: { start, end, hasNext: next !== undefined },
  }
}

// Whole-second step times were stored by hand and are less exact than the others,
// which lie 20 ms before their first word.
export function toleranceFor(stepTime: number): number {
  return Number.isInteger(stepTime) ? 0.5 : 0.05
}

interface CueWindow {
  cues: readonly WordCue[]
  start: number
  end: number
  hasNext: boolean
  content: string
  window: WordCue[]
  lineOf: number[]
}

// Only the time changes from one frame to the next, so the cue window of the step
// and its alignment are kept for as long as the cues, the step and its text stay.
let lastWindow: CueWindow | null = null

function cueWindow(cues: readonly WordCue[], item: CurrentItem): CueWindow {
  const { start, end, hasNext } = item.sequence
  const last = lastWindow
  if (last && last.cues === cues && last.start === start && last.end === end
    && last.hasNext === hasNext && last.content === item.content) {
    return last
  }
  const from = start - toleranceFor(start)
  const until = hasNext ? end - toleranceFor(end) : Number.POSITIVE_INFINITY
  const window: WordCue[] = []
  for (const cue of cues) {
    const s = cue.times.start
    if (s >= from && (!hasNext || s < until)) window.push(cue)
  }
  const lineOf = window.length > 0 ? alignCuesToLines(window, item.content) : []
  lastWindow = { cues, start, end, hasNext, content: item.content, window, lineOf }
  return lastWindow
}

/**
 * The rows of the lyric stage at time t. The cue list is treated as immutable:
 * a changed list must be a new array (it is, each time a file is read).
 */
export function wordRows(
  item: CurrentItem | null | undefined,
  cues: readonly WordCue[] | null | undefined,
  time: number,
): LyricWord[][] {
  if (!item) return []
  if (cues) {
    const { window, lineOf } = cueWindow(cues, item)
    if (window.length > 0) return rowsFromLines(window, lineOf, time)
  }
  return buildProportionalRows(item.content, time - item.sequence.start, item.duration)
}
