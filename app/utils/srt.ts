// Word-timing files (SubRip, one cue per sung word): the reader used by the hymn
// page and the writer used by the sync tool. Pure functions.
import type { WordCue } from './catalogue'

const ARROW = '-->'
const DIGITS_ONLY = /^[0-9]+$/

/** Leading decimal integer, like parseInt; a missing part counts as 0. */
function timePart(part: string | undefined): number {
  return part === undefined ? 0 : Number.parseInt(part, 10)
}

/**
 * "00:00:27,980" → 27980 ms. Each field is read up to its first non-digit, so
 * "00:00:27.980" gives 27000 and a field that starts with no digit gives NaN.
 */
export function parseSrtTime(text: string): number {
  const [hours, minutes, rest] = text.split(':')
  const [seconds, millis] = rest === undefined ? [] : rest.split(',')
  return timePart(hours) * 3_600_000 + timePart(minutes) * 60_000 + timePart(seconds) * 1000 + timePart(millis)
}

/**
 * Reads a timing file. Lenient by design: a digits-only line opens a new cue, a line
 * with "-->" sets the open cue's times and any other line replaces its text.
 * Neither the indices nor the times are checked for order.
 */
export function parseSrt(text: string): WordCue[] {
  const cues: WordCue[] = []
  let open: WordCue | null = null
  for (const raw of text.split('\n')) {
    const line = (raw.endsWith('\r') ? raw.slice(0, -1) : raw).trim()
    if (line === '') continue
    if (line.includes(ARROW)) {
      if (open) {
        const at = line.indexOf(ARROW)
        open.times.start = parseSrtTime(line.slice(0, at).trim()) / 1000
        open.times.end = parseSrtTime(line.slice(at + ARROW.length).trim()) / 1000
      }
    }
    else if (DIGITS_ONLY.test(line)) {
      if (open) cues.push(open)
      open = { id: Number(line), times: { start: 0, end: 0 }, text: '' }
    }
    else if (open) {
      open.text = line
    }
  }
  if (open) cues.push(open)
  return cues
}

/**
 * The cues of an answer to a timing-file request, or null when the answer is not a
 * timing file. The desktop scheme answers an unknown address with the root page, so an
 * answer whose text starts with "<" is a missing file; its label is not trusted.
 */
export function readTimingAnswer(text: string): WordCue[] | null {
  // trimStart also drops a byte-order mark.
  if (text.trimStart().startsWith('<')) return null
  return parseSrt(text)
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, '0')
}

/** Milliseconds → "HH:MM:SS,mmm" (hours grow past two digits when needed). */
export function formatSrtTime(ms: number): string {
  const t = Math.round(ms)
  const hours = Math.floor(t / 3_600_000)
  const minutes = Math.floor((t % 3_600_000) / 60_000)
  const seconds = Math.floor((t % 60_000) / 1000)
  return `${pad(hours, 2)}:${pad(minutes, 2)}:${pad(seconds, 2)},${pad(t % 1000, 3)}`
}

export type SrtWord = string | { text: string }

/**
 * The timing file for a fully marked word list (empty text until every word has a
 * mark). Each cue ends where the next one starts; the last one ends at the track's
 * end, at least 800 ms after its start, or 1500 ms after the last mark when the
 * track length is unknown (0).
 */
export function buildSrtText(words: readonly SrtWord[], marks: readonly number[], durationMs: number): string {
  if (words.length === 0 || marks.length < words.length) return ''
  const trackEnd = durationMs > 0 ? durationMs : marks[marks.length - 1]! + 1500
  let out = ''
  words.forEach((word, i) => {
    const start = marks[i]!
    const end = i + 1 < marks.length ? marks[i + 1]! : Math.max(trackEnd, start + 800)
    const text = typeof word === 'string' ? word : word.text
    out += `${i + 1}\n${formatSrtTime(start)} --> ${formatSrtTime(end)}\n${text}\n\n`
  })
  return out
}
