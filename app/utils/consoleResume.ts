// What the operator's console holds, kept in session storage while the projection is open, so that
// the operator's window loaded again after its web process died takes the service up where it
// stood: the live item with its track position and the part on the wall, the preview, and the
// wall's black or blank.
import type { LiveState, ScreenMode } from './liveStage'
import { readItemRef, type ItemRef } from './presentationItem'
import { isScreenMode, isTrackTime, readLiveState } from './resumePoint'

export const CONSOLE_RESUME_KEY = 'orvela-consola-reanudacion'

/** Where an item's player picks up when it goes live: a track already under way keeps going. */
export interface LiveStart {
  /** Track time, seconds. */
  time: number
  playing: boolean
  /** The part on the wall, the title card, black or blank, as the operator had set them. */
  live?: LiveState
}

export interface ConsoleSnapshot {
  live: { ref: ItemRef, start: LiveStart | null } | null
  preview: ItemRef | null
  screen: ScreenMode
}

export function consoleSnapshotText(snapshot: ConsoleSnapshot): string {
  return JSON.stringify(snapshot)
}

function readStart(value: unknown): LiveStart | null | undefined {
  if (value === null) return null
  if (!value || typeof value !== 'object') return undefined
  const s = value as Partial<LiveStart>
  if (!isTrackTime(s.time) || typeof s.playing !== 'boolean') return undefined
  if (s.live === undefined) return { time: s.time, playing: s.playing }
  const live = readLiveState(s.live)
  return live ? { time: s.time, playing: s.playing, live } : undefined
}

/** The snapshot kept in `text`, or null when nothing (or nothing readable) was kept. */
export function readConsoleSnapshot(text: string | null): ConsoleSnapshot | null {
  if (!text) return null
  let value: unknown
  try {
    value = JSON.parse(text)
  }
  catch {
    return null
  }
  if (!value || typeof value !== 'object') return null
  const v = value as Record<string, unknown>
  const { screen } = v
  const preview = v.preview === null ? null : readItemRef(v.preview)
  if (!isScreenMode(screen) || (v.preview !== null && !preview)) return null
  if (v.live === null) return { live: null, preview, screen }
  const live = v.live as Record<string, unknown> | undefined
  const ref = readItemRef(live?.ref)
  const start = readStart(live?.start)
  if (!ref || start === undefined) return null
  return { live: { ref, start }, preview, screen }
}
