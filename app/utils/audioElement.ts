// How the player mirrors its audio element: what each media event changes in the mirrored state,
// how the stage clock follows the element's, and where a carried position lands. Pure functions.
import type { WordCue } from './catalogue'
import { trackLength } from './playback'

export interface ElementState {
  currentTime: number
  duration: number
  bufferedEnd: number
  playing: boolean
  ended: boolean
  /**
   * Playback was asked for and not paused, ended or refused since; unlike `playing` it survives
   * the element's own waits and reloads.
   */
  shouldPlay: boolean
  volume: number
  muted: boolean
}

/** What the mirror reads of the element. */
export interface ElementReading {
  currentTime: number
  duration: number
  buffered: { readonly length: number, end: (index: number) => number }
  volume: number
  muted: boolean
}

type Change = (el: ElementReading, cues: readonly WordCue[] | null | undefined) => Partial<ElementState>

// The length may be known only after "durationchange" has passed, so every event that can carry
// it is read.
const length: Change = (el, cues) => ({ duration: trackLength(el.duration, cues) })

const CHANGES = {
  timeupdate: (el, cues) => ({ currentTime: el.currentTime, ...length(el, cues) }),
  durationchange: length,
  canplay: length,
  loadedmetadata: length,
  progress: el => ({ bufferedEnd: el.buffered.length > 0 ? el.buffered.end(el.buffered.length - 1) : 0 }),
  waiting: () => ({ playing: false }),
  loadstart: () => ({ playing: false }),
  playing: () => ({ playing: true, ended: false }),
  play: () => ({ playing: true }),
  pause: () => ({ playing: false, shouldPlay: false }),
  ended: () => ({ ended: true, shouldPlay: false }),
  volumechange: el => ({ volume: el.volume, muted: el.muted }),
} satisfies Record<string, Change>

export type MirroredEvent = keyof typeof CHANGES
export const MIRRORED_EVENTS = Object.keys(CHANGES) as MirroredEvent[]

/** What a media event changes in the mirrored state, read from the element as it is now. */
export function mirrorEvent(event: MirroredEvent, el: ElementReading, cues?: readonly WordCue[] | null): Partial<ElementState> {
  return CHANGES[event](el, cues)
}

/** How far the stage's own clock may drift from the element's while playing, in seconds. */
const DRIFT_S = 0.25

/**
 * The stage clock when the element's clock moves: while playing the stage runs on its own frame
 * loop and takes the element's time only once they have drifted apart; stopped, it follows.
 */
export function followClock(shown: number, time: number, playing: boolean): number {
  return !playing || Math.abs(time - shown) > DRIFT_S ? time : shown
}

/** Where a position carried over from another track lands: no further than the new one's end. */
export function landingPosition(at: number, duration: number): number {
  return Number.isFinite(duration) && duration > 0 ? Math.min(at, duration) : at
}

/** A play() cut short by a new load or a pause, which says nothing about the track. */
export function isInterruptedPlay(err: unknown): boolean {
  const name = (err as { name?: unknown } | null)?.name
  return name === 'AbortError' || String(err).includes('AbortError')
}
