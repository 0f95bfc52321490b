// Live control of the stage: the operator's keys, stepping through the parts of a hymn with or
// without a track, the latency offset, and the state message that the projection window draws
// from. Pure: no Vue, no window; times in seconds, offsets and clocks in milliseconds.
import { isRendition, type Rendition } from './catalogue'
import { partAt, type Step } from './lyrics'

export type ScreenMode = 'normal' | 'black' | 'blank'
/** What the projection shows once a hymn is over. */
export type EndView = 'hold' | 'title' | 'black'
export type ProjectionLook = 'dark' | 'light'

export type LiveAction =
  | 'togglePlay'
  | 'nextPart'
  | 'previousPart'
  | 'toggleBlack'
  | 'toggleBlank'
  | 'titleCard'
  | 'back'
  | 'help'

/** Where a key was typed: a text field keeps its keys, a slider keeps the arrows. */
export type KeyTarget = 'text' | 'slider' | 'other'

export interface KeyInput {
  key: string
  ctrlKey?: boolean
  altKey?: boolean
  metaKey?: boolean
  target?: KeyTarget
}

/** The keys of the hymn page, in the order the help overlay lists them. */
export const LIVE_KEYS: readonly { keys: readonly string[], label: string, action: LiveAction }[] = [
  { keys: ['Espacio'], label: 'Reproducir o pausar', action: 'togglePlay' },
  { keys: ['→', 'AvPág'], label: 'Parte siguiente', action: 'nextPart' },
  { keys: ['←', 'RePág'], label: 'Parte anterior', action: 'previousPart' },
  { keys: ['B', '.'], label: 'Pantalla en negro (activar o quitar)', action: 'toggleBlack' },
  { keys: ['W'], label: 'Solo fondo, sin letra (activar o quitar)', action: 'toggleBlank' },
  { keys: ['Inicio'], label: 'Portada del himno', action: 'titleCard' },
  { keys: ['Esc'], label: 'Volver a la lista', action: 'back' },
  { keys: ['?'], label: 'Mostrar esta ayuda', action: 'help' },
]

const KEY_ACTIONS: Record<string, LiveAction> = {
  ' ': 'togglePlay',
  'ArrowRight': 'nextPart',
  'PageDown': 'nextPart',
  'ArrowLeft': 'previousPart',
  'PageUp': 'previousPart',
  'b': 'toggleBlack',
  'B': 'toggleBlack',
  '.': 'toggleBlack',
  'w': 'toggleBlank',
  'W': 'toggleBlank',
  'Home': 'titleCard',
  'Escape': 'back',
  '?': 'help',
}

/** The action of a key on the hymn page, or null when the key is not ours there. */
export function liveKeyAction(input: KeyInput): LiveAction | null {
  if (input.ctrlKey || input.altKey || input.metaKey) return null
  if (input.target === 'text') return null
  const action = KEY_ACTIONS[input.key] ?? null
  if (input.target === 'slider' && (input.key === 'ArrowLeft' || input.key === 'ArrowRight' || input.key === 'Home')) return null
  return action
}

// --- latency offset ------------------------------------------------------------------

export const OFFSET_MIN_MS = -500
export const OFFSET_MAX_MS = 500
export const OFFSET_STEP_MS = 10

/** Any number to a valid offset: whole steps of 10 ms within ±500 ms; not a number is 0. */
export function clampOffset(ms: unknown): number {
  const n = typeof ms === 'number' ? ms : typeof ms === 'string' && ms.trim() !== '' ? Number(ms) : Number.NaN
  if (!Number.isFinite(n)) return 0
  const stepped = Math.round(n / OFFSET_STEP_MS) * OFFSET_STEP_MS
  return Math.min(OFFSET_MAX_MS, Math.max(OFFSET_MIN_MS, stepped)) || 0
}

/**
 * The time the highlight follows for a track time: a positive offset holds the words back (the
 * sound reaches the room late), a negative one brings them forward (the picture is late).
 */
export function highlightTime(trackTime: number, offsetMs: number): number {
  return trackTime - offsetMs / 1000
}

/** The track time at which the highlight reaches `stageTime`. */
function trackTimeFor(stageTime: number, offsetMs: number): number {
  return stageTime + offsetMs / 1000
}

// --- parts ---------------------------------------------------------------------------

// A seek lands this far into the part, so that rounding in the element never leaves the
// previous part on screen.
const SEEK_INTO_PART = 0.01

/** What the operator has set on the stage, beside the track. */
export interface LiveState {
  screen: ScreenMode
  /** The title card over whatever the track is at (Home with a track). */
  titleCard: boolean
  /** The part shown when there is no track: -1 is the title card. */
  part: number
}

export interface LiveContext {
  /** A track is loaded and drives the stage. */
  hasAudio: boolean
  steps: readonly Step[]
  /** Track time now (seconds). */
  time: number
  offsetMs: number
  /** Steps left out of today's singing: stepping passes over them. */
  hidden?: readonly number[]
}

export type LiveEffect =
  | { kind: 'none' }
  | { kind: 'seek', time: number }
  | { kind: 'togglePlay' }
  | { kind: 'back' }
  | { kind: 'help' }

export const INITIAL_LIVE_STATE: LiveState = { screen: 'normal', titleCard: false, part: -1 }

const NONE: LiveEffect = { kind: 'none' }

/** The next step from `from` in `direction` that is sung, or null when there is none. */
function sungStep(ctx: LiveContext, from: number, direction: 1 | -1): number | null {
  for (let k = from + direction; k >= 0 && k < ctx.steps.length; k += direction) {
    if (!ctx.hidden?.includes(k)) return k
  }
  return null
}

function stepWithAudio(state: LiveState, direction: 1 | -1, ctx: LiveContext): { state: LiveState, effect: LiveEffect } {
  const seekTo = (k: number): LiveEffect =>
    ({ kind: 'seek', time: Math.max(0, trackTimeFor(ctx.steps[k]!.timestamp, ctx.offsetMs) + SEEK_INTO_PART) })
  const current = partAt(ctx.steps, highlightTime(ctx.time, ctx.offsetMs))
  if (direction === 1) {
    // From the title card, "next" is what the track is singing.
    if (state.titleCard) return { state: { ...state, titleCard: false }, effect: NONE }
    const next = sungStep(ctx, current, 1)
    return { state, effect: next === null ? NONE : seekTo(next) }
  }
  if (state.titleCard) return { state, effect: NONE }
  const previous = current <= 0 ? null : sungStep(ctx, current, -1)
  if (previous === null) return { state: { ...state, titleCard: true }, effect: NONE }
  return { state, effect: seekTo(previous) }
}

function stepByHand(state: LiveState, direction: 1 | -1, ctx: LiveContext): LiveState {
  const last = ctx.steps.length - 1
  const from = Math.min(Math.max(state.part, -1), last)
  const part = sungStep(ctx, from, direction) ?? (direction === 1 ? from : -1)
  return { ...state, titleCard: false, part }
}

/**
 * One operator action applied to the stage: the new state, and what the player must do (seek,
 * play or pause, leave, open the help). With a track, stepping seeks to the part's start; without
 * one it moves the part shown.
 */
export function applyLiveAction(state: LiveState, action: LiveAction, ctx: LiveContext): { state: LiveState, effect: LiveEffect } {
  switch (action) {
    case 'togglePlay':
      return { state, effect: ctx.hasAudio ? { kind: 'togglePlay' } : NONE }
    case 'nextPart':
    case 'previousPart': {
      const direction = action === 'nextPart' ? 1 : -1
      if (ctx.hasAudio) return stepWithAudio(state, direction, ctx)
      return { state: stepByHand(state, direction, ctx), effect: NONE }
    }
    case 'toggleBlack':
      return { state: { ...state, screen: state.screen === 'black' ? 'normal' : 'black' }, effect: NONE }
    case 'toggleBlank':
      return { state: { ...state, screen: state.screen === 'blank' ? 'normal' : 'blank' }, effect: NONE }
    case 'titleCard':
      return { state: ctx.hasAudio ? { ...state, titleCard: true } : { ...state, titleCard: false, part: -1 }, effect: NONE }
    case 'back':
      return { state, effect: { kind: 'back' } }
    case 'help':
      return { state, effect: { kind: 'help' } }
  }
}

// --- the state message -----------------------------------------------------------------

/** Everything the projection needs to draw the stage, as the operator's window last had it. */
export interface StageMessage {
  type: 'state'
  /** Rises with every message from one operator page. */
  seq: number
  hymnId: number | null
  rendition: Rendition
  /** Track time (s) at `sampledAt`, and whether it is running. */
  time: number
  sampledAt: number
  playing: boolean
  duration: number
  /** No track: the stage shows `part` (plain text) and the operator steps it. */
  manual: boolean
  part: number
  titleCard: boolean
  screen: ScreenMode
  /** The hymn is over or the operator has left it. */
  ended: boolean
  endView: EndView
  offsetMs: number
  /** The printed text instead of the lit words. */
  plain: boolean
  look: ProjectionLook
  /** Sequence steps left out of today's singing: the stage never shows them. */
  hidden: number[]
  /** When the operator last changed something (ms on the shared clock). */
  changedAt: number
}

export function idleMessage(now: number): StageMessage {
  return {
    type: 'state', seq: 0, hymnId: null, rendition: 'cantado', time: 0, sampledAt: now, playing: false, duration: 0,
    manual: false, part: -1, titleCard: false, screen: 'normal', ended: false, endView: 'hold', offsetMs: 0,
    plain: false, look: 'dark', hidden: [], changedAt: now,
  }
}

const SCREENS: readonly ScreenMode[] = ['normal', 'black', 'blank']
const END_VIEWS: readonly EndView[] = ['hold', 'title', 'black']
const LOOKS: readonly ProjectionLook[] = ['dark', 'light']

export function isEndView(value: unknown): value is EndView {
  return (END_VIEWS as readonly unknown[]).includes(value)
}
export function isLook(value: unknown): value is ProjectionLook {
  return (LOOKS as readonly unknown[]).includes(value)
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

/** A state message read from the channel, or null when it is not one. */
export function readStageMessage(data: unknown): StageMessage | null {
  if (!data || typeof data !== 'object') return null
  const m = data as Record<string, unknown>
  if (m.type !== 'state') return null
  const hymnOk = m.hymnId === null || (Number.isInteger(m.hymnId) && (m.hymnId as number) > 0)
  const numbersOk = [m.seq, m.time, m.sampledAt, m.duration, m.part, m.changedAt].every(finite)
  const flagsOk = [m.playing, m.manual, m.titleCard, m.ended, m.plain].every(v => typeof v === 'boolean')
  const enumsOk = isRendition(m.rendition) && (SCREENS as readonly unknown[]).includes(m.screen)
    && isEndView(m.endView) && isLook(m.look)
  // A message without the list comes from a page that hides nothing.
  const hidden = m.hidden === undefined ? [] : m.hidden
  const hiddenOk = Array.isArray(hidden) && hidden.every(k => Number.isInteger(k) && (k as number) >= 0)
  if (!hymnOk || !numbersOk || !flagsOk || !enumsOk || !hiddenOk || !finite(m.offsetMs)) return null
  return { ...(m as unknown as StageMessage), hidden: hidden as number[], offsetMs: clampOffset(m.offsetMs) }
}

/** The track time the message stands for at `now`: it runs on while playing, never past the end. */
export function messageClock(message: StageMessage, now: number): number {
  if (!message.playing) return message.time
  const t = message.time + Math.max(0, now - message.sampledAt) / 1000
  return message.duration > 0 ? Math.min(t, message.duration) : t
}

/** What the stage draws. `part` set means that step (plain text), -1 the title card. */
export type StageScene =
  | { kind: 'black' }
  | { kind: 'blank' }
  | { kind: 'stage', time: number, part: number | null, plain: boolean }

export interface SceneOptions {
  /** The operator's own view beside an open projection: black and blank are only marked. */
  ignoreScreen?: boolean
}

/** The scene of a message at track time `clock`. */
export function stageScene(message: StageMessage, clock: number, options: SceneOptions = {}): StageScene {
  if (message.hymnId === null) return { kind: 'black' }
  if (!options.ignoreScreen && message.screen !== 'normal') return { kind: message.screen }
  if (message.ended) {
    if (message.endView === 'black' && !options.ignoreScreen) return { kind: 'black' }
    if (message.endView === 'title') return { kind: 'stage', time: 0, part: -1, plain: true }
  }
  if (message.titleCard) return { kind: 'stage', time: 0, part: -1, plain: true }
  if (message.manual) return { kind: 'stage', time: 0, part: message.part, plain: true }
  return { kind: 'stage', time: highlightTime(clock, message.offsetMs), part: null, plain: message.plain }
}

/** The step index a scene shows (-1 for the title card), given the hymn's steps. */
export function scenePart(scene: StageScene, steps: readonly Step[]): number | null {
  if (scene.kind !== 'stage') return null
  return scene.part ?? partAt(steps, scene.time)
}

/** The first printed line of a part's text, for "Siguiente: …". */
export function firstTextLine(content: string): string {
  for (const line of content.split(/\r?\n/)) {
    const text = line.trim()
    if (text) return text
  }
  return ''
}
