// What the player shows about its track. Pure functions.
import type { WordCue } from './catalogue'

/**
 * The track's length in seconds, 0 while unknown (NaN: nothing loaded yet). WebKit's media stack
 * may report the length of an MP3 Blob late, or as Infinity: a finite positive element duration
 * wins; for an endless one the end of the last timed word is a safe lower bound, so the seek
 * bar still reaches every word.
 */
export function trackLength(elementDuration: number, cues?: readonly WordCue[] | null): number {
  if (Number.isFinite(elementDuration)) return Math.max(0, elementDuration)
  if (elementDuration !== Number.POSITIVE_INFINITY) return 0
  let lastEnd = 0
  for (const cue of cues ?? []) {
    const end = Math.max(cue.times.start, cue.times.end)
    if (Number.isFinite(end) && end > lastEnd) lastEnd = end
  }
  return lastEnd
}
