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

const SCREENS: readonly ScreenMode[] = ['normal', 'black', 'blank']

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
  const live = (p.live ?? {}) as Partial<LiveState>
  if (p.path !== path || typeof p.time !== 'number' || !Number.isFinite(p.time) || p.time < 0) return null
  if (typeof p.playing !== 'boolean' || !SCREENS.includes(live.screen as ScreenMode)) return null
  const step = (v: unknown): v is number => Number.isInteger(v) && (v as number) >= -1
  if (typeof live.titleCard !== 'boolean' || !step(live.part) || !step(live.titleCardStep)) return null
  return {
    path,
    time: p.time,
    playing: p.playing,
    live: { screen: live.screen!, titleCard: live.titleCard, titleCardStep: live.titleCardStep, part: live.part },
  }
}
