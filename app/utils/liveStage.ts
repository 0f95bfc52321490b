// Live control of the stage: the operator's keys, stepping through the parts of an item with or
// without a track, and the latency offset. What the projection is told is in stageMessage.ts.
// Pure: no Vue, no window; times in seconds, offsets and clocks in milliseconds.
import { partAt } from './lyrics'
import type { KeyTarget } from './keyTarget'
import type { ItemStep } from './presentationItem'

/** The wall over the item: as it is, black, its background without words, or the rest view. */
export type ScreenMode = 'normal' | 'black' | 'blank' | 'clear'
/** What the projection shows once a hymn is over. */
export type EndView = 'hold' | 'title' | 'black'
export type ProjectionLook = 'dark' | 'light'

const END_VIEWS: readonly EndView[] = ['hold', 'title', 'black']
const LOOKS: readonly ProjectionLook[] = ['dark', 'light']

export function isEndView(value: unknown): value is EndView {
  return (END_VIEWS as readonly unknown[]).includes(value)
}
export function isLook(value: unknown): value is ProjectionLook {
  return (LOOKS as readonly unknown[]).includes(value)
}

export type LiveAction =
  | 'togglePlay'
  | 'nextPart'
  | 'previousPart'
  | 'toggleBlack'
  | 'toggleBlank'
  | 'toggleClear'
  | 'titleCard'
  | 'back'
  | 'help'

/** Where a key was typed: a text field keeps its keys, a slider keeps the arrows. */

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
  { keys: ['C'], label: 'Quitar la letra: la imagen de la iglesia, o negro (activar o quitar)', action: 'toggleClear' },
  { keys: ['Inicio'], label: 'Portada del himno', action: 'titleCard' },
  { keys: ['Esc'], label: 'Volver a la lista (en la consola no hace nada con lo que está en vivo)', action: 'back' },
  { keys: ['?'], label: 'Mostrar esta ayuda', action: 'help' },
]

/** The console's own keys (the projection open), as the help lists them beside the stage's. */
export const CONSOLE_KEYS: readonly { keys: readonly string[], label: string }[] = [
  { keys: ['F5'], label: 'Proyectar: la vista previa pasa a la pantalla' },
  { keys: ['N'], label: 'Vista previa: siguiente del orden del culto' },
  { keys: ['P'], label: 'Vista previa: anterior del orden del culto' },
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
  'c': 'toggleClear',
  'C': 'toggleClear',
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
  /** The title card over whatever the track is at (Home with a track, or back from the first part). */
  titleCard: boolean
  /** The step the track was at when the title card went up: it yields once the track leaves it. */
  titleCardStep: number
  /** The part shown when there is no track: -1 is the title card. */
  part: number
}

export interface LiveContext {
  /** A track is loaded and drives the stage. */
  hasAudio: boolean
  /** The track plays but nothing times the steps: the operator steps them (default: timed). */
  untimed?: boolean
  /** The item's steps; those showing no words (part -1, left out today) are passed over. */
  steps: readonly ItemStep[]
  /** Track time now (seconds). */
  time: number
  offsetMs: number
}

export type LiveEffect =
  | { kind: 'none' }
  | { kind: 'seek', time: number }
  | { kind: 'togglePlay' }
  | { kind: 'back' }
  | { kind: 'help' }

export const INITIAL_LIVE_STATE: LiveState = { screen: 'normal', titleCard: false, titleCardStep: -1, part: -1 }

const NONE: LiveEffect = { kind: 'none' }

/** The next step from `from` in `direction` that is sung, or null when there is none. */
function sungStep(ctx: LiveContext, from: number, direction: 1 | -1): number | null {
  for (let k = from + direction; k >= 0 && k < ctx.steps.length; k += direction) {
    if (ctx.steps[k]!.part >= 0) return k
  }
  return null
}

/** The track leads the stage: it plays and its times place the steps. */
export function leads(ctx: Pick<LiveContext, 'hasAudio' | 'untimed'>): boolean {
  return ctx.hasAudio && !ctx.untimed
}

/** The step the track is singing now, -1 before the first. */
function trackStep(ctx: LiveContext): number {
  return partAt(ctx.steps, highlightTime(ctx.time, ctx.offsetMs))
}

/**
 * The state as the track moves on: a title card put up over one part yields to the words once
 * the track reaches another, so the congregation is never left without them while it sings.
 */
export function followTrack(state: LiveState, ctx: LiveContext): LiveState {
  if (!state.titleCard || !leads(ctx) || trackStep(ctx) === state.titleCardStep) return state
  return { ...state, titleCard: false }
}

const seekTo = (ctx: LiveContext, k: number): LiveEffect =>
  ({ kind: 'seek', time: Math.max(0, trackTimeFor(ctx.steps[k]!.at ?? 0, ctx.offsetMs) + SEEK_INTO_PART) })

/**
 * The operator picked step `k` (a tile of the parts grid): with a track the track goes there, as
 * the keys take it; without one that part is shown. A step showing no words is not a choice.
 */
export function selectStep(state: LiveState, k: number, ctx: LiveContext): { state: LiveState, effect: LiveEffect } {
  if (!Number.isInteger(k) || k < 0 || k >= ctx.steps.length || ctx.steps[k]!.part < 0) return { state, effect: NONE }
  const shown = { ...state, titleCard: false }
  if (leads(ctx)) return { state: shown, effect: seekTo(ctx, k) }
  return { state: { ...shown, part: k }, effect: NONE }
}

function stepWithAudio(state: LiveState, direction: 1 | -1, ctx: LiveContext): { state: LiveState, effect: LiveEffect } {
  const current = trackStep(ctx)
  if (direction === 1) {
    // From the title card, "next" is what the track is singing.
    if (state.titleCard) return { state: { ...state, titleCard: false }, effect: NONE }
    const next = sungStep(ctx, current, 1)
    return { state, effect: next === null ? NONE : seekTo(ctx, next) }
  }
  if (state.titleCard) return { state, effect: NONE }
  const previous = current <= 0 ? null : sungStep(ctx, current, -1)
  if (previous === null) return { state: { ...state, titleCard: true, titleCardStep: current }, effect: NONE }
  return { state, effect: seekTo(ctx, previous) }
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
      if (leads(ctx)) return stepWithAudio(state, direction, ctx)
      return { state: stepByHand(state, direction, ctx), effect: NONE }
    }
    case 'toggleBlack':
      return { state: { ...state, screen: state.screen === 'black' ? 'normal' : 'black' }, effect: NONE }
    case 'toggleBlank':
      return { state: { ...state, screen: state.screen === 'blank' ? 'normal' : 'blank' }, effect: NONE }
    case 'toggleClear':
      return { state: { ...state, screen: state.screen === 'clear' ? 'normal' : 'clear' }, effect: NONE }
    case 'titleCard':
      return {
        state: leads(ctx) ? { ...state, titleCard: true, titleCardStep: trackStep(ctx) } : { ...state, titleCard: false, part: -1 },
        effect: NONE,
      }
    case 'back':
      return { state, effect: { kind: 'back' } }
    case 'help':
      return { state, effect: { kind: 'help' } }
  }
}
