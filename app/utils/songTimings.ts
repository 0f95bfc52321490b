// A song's word timings in and out of files: the SubRip files the sync tool writes (one cue per
// sung word) and enhanced LRC (a "<mm:ss.xx>" stamp before each word). The part starts are
// found from the words: a file carries the words, the song knows which part each belongs to.
import type { WordCue } from './catalogue'
import { normalizeWord } from './lyrics'
import { effectiveOrder, SongFileError } from './song'
import type { SongDraft, SongTimings } from './song'
import { buildSrtText, formatSrtTime, parseSrt } from './srt'
import { contentWords } from './sync'
import type { SyncHymn, SyncWord } from './sync'

/** The sung words in order, each with the index of its entry in the sung order. */
function songWordList(song: Pick<SongDraft, 'parts' | 'order'>): { text: string, entry: number }[] {
  const byName = new Map(song.parts.map(p => [p.name, p]))
  return effectiveOrder(song).flatMap((name, entry) =>
    contentWords(byName.get(name)!.lines.join('\n')).map(text => ({ text, entry })))
}

/**
 * For each sung word, the cue it was timed by (-1 for none): one for one when the counts agree,
 * else by the least edits between the two word lists, earliest match first, so a word added or
 * changed after the marking, or marks that stop early, move nothing else.
 */
function matchWordsToCues(words: readonly string[], cues: readonly WordCue[]): number[] {
  if (words.length === cues.length) return words.map((_, i) => i)
  const a = words.map(normalizeWord)
  const b = cues.map(c => normalizeWord(c.text))
  const cols = b.length + 1
  // d[i][j]: edits between the words from i on and the cues from j on.
  const d = new Int32Array((a.length + 1) * cols)
  for (let i = a.length; i >= 0; i--) {
    for (let j = b.length; j >= 0; j--) {
      if (i === a.length || j === b.length) d[i * cols + j] = a.length - i + b.length - j
      else {
        const cost = a[i] === b[j] ? 0 : 1
        d[i * cols + j] = Math.min(d[(i + 1) * cols + j + 1]! + cost, d[(i + 1) * cols + j]! + 1, d[i * cols + j + 1]! + 1)
      }
    }
  }
  const match = words.map(() => -1)
  let i = 0
  let j = 0
  while (i < a.length && j < b.length) {
    const cost = a[i] === b[j] ? 0 : 1
    if (d[i * cols + j] === d[(i + 1) * cols + j + 1]! + cost) match[i++] = j++
    else if (d[i * cols + j] === d[(i + 1) * cols + j]! + 1) i++
    else j++
  }
  return match
}

/**
 * The start of each entry of the sung order: the start of its first timed word. An entry none of
 * whose words was timed starts where the one before it does (0 for the first).
 */
export function partStartsFromCues(song: Pick<SongDraft, 'parts' | 'order'>, cues: readonly WordCue[]): number[] {
  const words = songWordList(song)
  const match = matchWordsToCues(words.map(w => w.text), cues)
  const starts = effectiveOrder(song).map(() => Number.NaN)
  words.forEach((word, i) => {
    const cue = match[i]!
    if (cue >= 0 && Number.isNaN(starts[word.entry]!)) starts[word.entry] = cues[cue]!.times.start
  })
  let previous = 0
  return starts.map(start => (previous = Number.isNaN(start) ? previous : start))
}

const STAMP = /<(\d{1,3}):(\d{1,2}(?:[.:]\d{1,3})?)>/g
const LINE_STAMP = /^\[(\d{1,3}):(\d{1,2}(?:[.:]\d{1,3})?)\]/
const OFFSET = /^\[offset:\s*([+-]?\d+)\s*\]$/i

function stampSeconds(minutes: string, seconds: string): number {
  return Math.round((Number(minutes) * 60 + Number(seconds.replace(':', '.'))) * 1000) / 1000
}

/** The word cues of an enhanced LRC file; a word ends where the next starts or at a closing stamp. */
export function readEnhancedLrc(text: string): WordCue[] {
  const cues: WordCue[] = []
  let offset = 0
  for (const raw of text.split(/\r\n|\r|\n/)) {
    const line = raw.trim()
    const shift = OFFSET.exec(line)
    if (shift) {
      // A positive offset shows the lyrics earlier.
      offset = Number(shift[1]) / 1000
      continue
    }
    const body = line.replace(LINE_STAMP, '')
    const stamps = [...body.matchAll(STAMP)]
    stamps.forEach((stamp, k) => {
      const start = stampSeconds(stamp[1]!, stamp[2]!) - offset
      const from = stamp.index + stamp[0].length
      const word = body.slice(from, stamps[k + 1]?.index ?? body.length).trim()
      const previous = cues.at(-1)
      if (previous && previous.times.end < 0) previous.times.end = start
      if (word) cues.push({ id: cues.length + 1, times: { start, end: -1 }, text: word })
    })
  }
  const last = cues.at(-1)
  if (last && last.times.end < 0) last.times.end = last.times.start + 0.8
  return cues
}

function lrcStamp(seconds: number): string {
  const centis = Math.max(0, Math.round(seconds * 100))
  const minutes = Math.floor(centis / 6000)
  const rest = centis % 6000
  return `${String(minutes).padStart(2, '0')}:${String(Math.floor(rest / 100)).padStart(2, '0')}.${String(rest % 100).padStart(2, '0')}`
}

/** Enhanced LRC of a song's timings: one line per printed line, each word after its stamp. */
export function writeEnhancedLrc(song: SongDraft, timings: SongTimings): string {
  const byName = new Map(song.parts.map(p => [p.name, p]))
  const out = [`[ti:${song.title}]`]
  if (song.author) out.push(`[ar:${song.author}]`)
  let next = 0
  for (const name of effectiveOrder(song)) {
    for (const line of byName.get(name)!.lines) {
      const words = contentWords(line)
      const stamped: string[] = []
      let lineStart: number | null = null
      let lastEnd = 0
      for (const word of words) {
        const cue = timings.cues[next++]
        if (!cue) break
        lineStart ??= cue.times.start
        lastEnd = cue.times.end
        stamped.push(`<${lrcStamp(cue.times.start)}>${word}`)
      }
      if (lineStart !== null) out.push(`[${lrcStamp(lineStart)}]${stamped.join(' ')} <${lrcStamp(lastEnd)}>`)
    }
  }
  return `${out.join('\n')}\n`
}

/** The sync tool's SubRip text of a song's cues. */
export function writeSongSrt(timings: SongTimings): string {
  return timings.cues.map((cue, i) =>
    `${i + 1}\n${formatSrtTime(cue.times.start * 1000)} --> ${formatSrtTime(cue.times.end * 1000)}\n${cue.text}\n\n`).join('')
}

/** A song's timings from the text of an .srt or .lrc file. Throws SongFileError with the reason. */
export function readTimingsText(extension: string, text: string, song: Pick<SongDraft, 'parts' | 'order'>): SongTimings {
  const cues = extension === 'lrc' ? readEnhancedLrc(text) : parseSrt(text)
  if (cues.length === 0) {
    throw new SongFileError(extension === 'lrc' ? 'no trae marcas por palabra (<mm:ss.xx>)' : 'no trae ninguna marca de tiempo')
  }
  if (cues.some(c => !Number.isFinite(c.times.start) || !Number.isFinite(c.times.end))) {
    throw new SongFileError('tiene marcas de tiempo que no se pueden leer')
  }
  return { cues, starts: partStartsFromCues(song, cues) }
}

/** A song as the sync tool's word list reads it: each part one verse, the sung order its steps. */
export function songSyncRecord(song: Pick<SongDraft, 'parts' | 'order'>): SyncHymn {
  const index = new Map(song.parts.map((p, i) => [p.name, i + 1]))
  return {
    verses: song.parts.map((p, i) => ({ id: i + 1, number: i + 1, contents: [{ id: i + 1, content: p.lines.join('\n') }] })),
    sequence: effectiveOrder(song).map((name, k) => ({ id: k + 1, position: k + 1, timestamp: 0, verseId: index.get(name)!, verseContentId: index.get(name)! })),
  }
}

/**
 * The timings the sync tool's marks give a song: one cue per word as in its timing file, and each
 * entry of the sung order starting at the mark of its first word.
 */
export function timingsFromMarks(words: readonly SyncWord[], marks: readonly number[], durationMs: number): SongTimings {
  const cues = parseSrt(buildSrtText(words, marks, durationMs))
  const starts: number[] = []
  words.forEach((word, i) => {
    const k = (word.seqId ?? 1) - 1
    if (starts[k] === undefined) starts[k] = Math.round(marks[i]!) / 1000
  })
  let previous = 0
  return { cues, starts: Array.from({ length: starts.length }, (_, k) => (previous = starts[k] ?? previous)) }
}
