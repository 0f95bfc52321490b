// Where a hymn page stood, kept while it is open so that the same page loaded again in the same
// window (after its web process died, or a reload) goes on from there: the track's position,
// whether it played, and the live state (part, title card, black or blank wall).
import type { LiveState, ScreenMode } from './liveStage'

export const RESUME_KEY = 'orvela-punto-de-reanudacion'

export interface ResumePoint {
  path: string
  /** Track time, seconds. */
  time: number
  playing: boolean
  live: LiveState
}

const SCREENS: readonly ScreenMode[] = ['normal', 'black', 'blank', 'clear']

export function resumePointText(point: ResumePoint): string {
  return JSON.stringify(point)
}

/** The point kept for the page at `path`, or null when none was kept for it or the text is not one. */
export function readResumePoint(text: string | null, path: string): ResumePoint | null {
  if (!text) return null
  let value: unknown
  try {
    value = JSON.parse(text)
  }
  catch {
    return null
  }
  if (!value || typeof value !== 'object') return null
  const p = value as Partial<ResumePoint>
  if (p.path !== path || !isTrackTime(p.time) || typeof p.playing !== 'boolean') return null
  const live = readLiveState(p.live)
  return live && { path, time: p.time, playing: p.playing, live }
}

/** A track position as kept: a finite number of seconds, not negative. */
export function isTrackTime(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value) && value >= 0
}

export function isScreenMode(value: unknown): value is ScreenMode {
  return (SCREENS as readonly unknown[]).includes(value)
}

/** The live state kept in `value`, or null when it is not one. */
export function readLiveState(value: unknown): LiveState | null {
  if (!value || typeof value !== 'object') return null
  const live = value as Partial<LiveState>
  const step = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= -1
  if (!isScreenMode(live.screen)) return null
  if (typeof live.titleCard !== 'boolean' || !step(live.part) || !step(live.titleCardStep)) return null
  return { screen: live.screen, titleCard: live.titleCard, titleCardStep: live.titleCardStep, part: live.part }
}
