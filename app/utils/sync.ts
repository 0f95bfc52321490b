// The sync tool's logic: the sung word list of a hymn, what the marks make of it
// (progress, current word, the two generated files) and the hymn picker. Pure.
import type { Hymn, SequenceEntry } from './catalogue'
import { foldText } from './text'
import { buildSrtText } from './srt'

export type SyncMode = 'capture' | 'preview'

/** One word to mark, in sung order. */
export interface SyncWord {
  /** As printed, punctuation included. */
  text: string
  contentId: number
  verseId: number
  /** First word of its verse part: its mark is the part's start time. */
  isContentStart: boolean
  /** From the sequence entry the word was taken from; absent in catalogue order. */
  seqId?: number
  position?: number
}

/** The subset of a hymn the word list reads. */
export type SyncHymn = Pick<Hymn, 'verses' | 'sequence'>

const PICKER_LIMIT = 8

const LINE_BREAK = /\r?\n/
const WHITE_RUN = /\s+/
const DIGITS_ONLY = /^[0-9]+$/

/** Words of one verse part, line by line, blanks and line breaks dropped. */
export function contentWords(content: string): string[] {
  return content.split(LINE_BREAK).flatMap(line => line.trim().split(WHITE_RUN).filter(Boolean))
}

function pushContent(out: SyncWord[], text: string, contentId: number, verseId: number, step?: SequenceEntry) {
  contentWords(text).forEach((word, i) => {
    const record: SyncWord = { text: word, contentId, verseId, isContentStart: i === 0 }
    if (step) {
      record.seqId = step.id
      record.position = step.position
    }
    out.push(record)
  })
}

/**
 * Sung order: the parts named by the sequence, by position, a repeated refrain
 * asking for its words each time. A hymn whose sequence names nothing usable
 * falls back to every part in catalogue order.
 */
export function buildWordList(hymn: SyncHymn | null | undefined): SyncWord[] {
  if (!hymn) return []
  const verses = Array.isArray(hymn.verses) ? hymn.verses : []
  const sequence = Array.isArray(hymn.sequence) ? [...hymn.sequence] : []
  const words: SyncWord[] = []
  sequence.sort((a, b) => a.position - b.position)
  for (const step of sequence) {
    const verse = verses.find(v => v.id === step.verseId)
    const part = verse?.contents.find(c => c.id === step.verseContentId)
    if (verse && part) pushContent(words, part.content, part.id, verse.id, step)
  }
  if (words.length > 0) return words
  for (const verse of verses) {
    for (const part of verse.contents) pushContent(words, part.content, part.id, verse.id)
  }
  return words
}

export function isAllMarked(words: readonly unknown[], marks: readonly number[]): boolean {
  return words.length > 0 && marks.length >= words.length
}

export function markPercent(words: readonly unknown[], marks: readonly number[]): number {
  return words.length === 0 ? 0 : Math.round((marks.length / words.length) * 100)
}

/**
 * The word to show: in capture mode the next one to mark; in preview mode the
 * number of marks, in order, already reached at `timeMs` (an out-of-order mark
 * stops the count).
 */
export function currentWordIndex(mode: SyncMode, marks: readonly number[], timeMs: number): number {
  if (mode === 'capture') return marks.length
  let i = 0
  while (i < marks.length && marks[i]! <= timeMs) i++
  return i
}

/**
 * The marks with one more at `positionSeconds`, unless every word already has one
 * (or there is no word to mark: no hymn loaded yet).
 */
export function addMark(words: readonly unknown[], marks: readonly number[], positionSeconds: number): number[] {
  if (words.length === 0 || isAllMarked(words, marks)) return [...marks]
  return [...marks, Math.round(positionSeconds * 1000)]
}

/** The word timing file; empty until every word has a mark. An unknown duration is 0. */
export function srtText(words: readonly SyncWord[], marks: readonly number[], durationSeconds: number): string {
  if (!isAllMarked(words, marks)) return ''
  const durationMs = Number.isFinite(durationSeconds) && durationSeconds > 0 ? durationSeconds * 1000 : 0
  return buildSrtText(words, marks, durationMs)
}

/**
 * The sequence file: one entry per marked part start, with the sequence's own ids
 * and positions, or 1, 2, 3 ... for a hymn marked in catalogue order.
 */
export function sequenceJson(words: readonly SyncWord[], marks: readonly number[]): string {
  if (!isAllMarked(words, marks)) return '[]'
  const entries: SequenceEntry[] = []
  let counter = 1
  words.forEach((word, i) => {
    const mark = marks[i]
    if (!word.isContentStart || mark === undefined) return
    entries.push({
      id: word.seqId ?? counter,
      position: word.position ?? counter,
      timestamp: Math.round(mark) / 1000,
      verseId: word.verseId,
      verseContentId: word.contentId,
    })
    counter++
  })
  return JSON.stringify(entries, null, 2)
}

/** Hymns offered by the picker: the number typed ("12", "012") or a piece of the title. */
export function pickerResults<H extends Pick<Hymn, 'number' | 'title'>>(hymns: readonly H[], query: string): H[] {
  const text = foldText(query.trim())
  if (!text) return []
  const wanted = DIGITS_ONLY.test(text) ? Number(text) : Number.NaN
  const found: H[] = []
  for (const hymn of hymns) {
    if (hymn.number === wanted || foldText(hymn.title).includes(text)) {
      found.push(hymn)
      if (found.length === PICKER_LIMIT) break
    }
  }
  return found
}

/** Names of the two files the tool hands out. */
export function syncFileNames(number: number) {
  return {
    srt: `${number}.srt`,
    sequence: `${number}.sequence.json`,
  }
}

/** What the track of the tool can do right now. */
export interface SyncTrack {
  /** Length in seconds; 0 until the track has loaded. */
  duration: number
  /** The track could not be loaded. */
  failed: boolean
}

/**
 * Why a mark cannot be taken, or null when it can: a mark is the track's time, so without a
 * loaded track every word would land at 0:00.
 */
export function markRefusal(track: SyncTrack): string | null {
  if (track.failed) return 'No se puede marcar: la pista de este himno no se pudo cargar.'
  if (!(track.duration > 0)) return 'No se puede marcar todavía: la pista de este himno aún no ha cargado.'
  return null
}

/** "16 palabras · 1 estrofa". */
export function wordAndVerseCount(words: number, verses: number): string {
  return `${words} ${words === 1 ? 'palabra' : 'palabras'} · ${verses} ${verses === 1 ? 'estrofa' : 'estrofas'}`
}
