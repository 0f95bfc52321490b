// What the player shows about its track: the length on the clock and seek bar, and whether the
// loading pill is due. Pure functions.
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
/**
 * How long a track that should play may stand still (not even read its start) before its load
 * counts as failed: the page then says so and offers to try again.
 */
export const LOAD_GIVE_UP_MS = 20_000

/** How long the clock may stand still while the track should play before it counts as waiting. */
export const STILL_CLOCK_MS = 600

export interface AudioWaitState {
  /** A local track is being read from the host. */
  loadingLocal: boolean
  /** The element has an address to play. */
  hasSource: boolean
  loadError: boolean
  /** Playback was asked for and not paused, ended or refused since. */
  shouldPlay: boolean
  /** Milliseconds since the element's clock last moved while it should play. */
  stillForMs: number
}

/**
 * The loading pill: while a local track is read, or while the track should play and its clock
 * has not moved for a while. Media events such as "stalled" are not trusted: WebKit fires it on
 * fully loaded local tracks that go on playing.
 */
export function isWaitingForAudio(s: AudioWaitState): boolean {
  if (s.loadingLocal) return true
  if (!s.hasSource || s.loadError || !s.shouldPlay) return false
  return s.stillForMs >= STILL_CLOCK_MS
}

/**
 * How long the clock may stand still, while the track should play and the element says it has
 * the data to, before the track is loaded again where it was.
 */
export const STALL_RELOAD_MS = 4000

export interface StallState extends AudioWaitState {
  /** The element's readyState. */
  readyState: number
  seeking: boolean
}

/**
 * Whether the track is wedged: it should play, it holds the data to (WebKitGTK 2.50's media
 * pipeline was seen stuck so after a seek, "playing" with its clock stopped for good, which only
 * a new pipeline ends), and yet its clock has not moved for STALL_RELOAD_MS. A track waiting for
 * data from the network is left to arrive.
 */
export function isWedged(s: StallState): boolean {
  if (s.loadingLocal || !s.hasSource || s.loadError || !s.shouldPlay || s.seeking) return false
  return s.readyState >= 3 && s.stillForMs >= STALL_RELOAD_MS
}
