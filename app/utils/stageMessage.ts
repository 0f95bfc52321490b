// What the operator's window tells every screen that shows the stage (the projection, and any
// other view that follows it): the item on the stage, sent when it changes, and the state of
// the stage, sent on every change and now and then while a track plays. Pure: no Vue, no window.
import { isRendition, type Rendition, type WordCue } from './catalogue'
import { clampOffset, highlightTime, isEndView, isLook, type EndView, type ProjectionLook, type ScreenMode } from './liveStage'
import { partAt } from './lyrics'
import { readItemRef, sameItem, type ItemPart, type ItemRef, type ItemStep, type StageItem } from './presentationItem'

/** Everything a screen needs to draw the stage, as the operator's window last had it. */
export interface StageMessage {
  type: 'state'
  /** Rises with every message from one operator page. */
  seq: number
  /** The item on the stage (its content comes in an ItemMessage), or none. */
  item: ItemRef | null
  rendition: Rendition
  /** Track time (s) at `sampledAt`, and whether it is running. */
  time: number
  sampledAt: number
  playing: boolean
  duration: number
  /** No track leads: the stage shows step `part` (plain text) and the operator steps it. */
  manual: boolean
  part: number
  titleCard: boolean
  screen: ScreenMode
  /** The item is over or the operator has left it. */
  ended: boolean
  endView: EndView
  offsetMs: number
  /** The printed text instead of the lit words. */
  plain: boolean
  look: ProjectionLook
  /** When the operator last changed something (ms on the shared clock). */
  changedAt: number
}

/** The church's picture for the rest view (between items, after the service), or none: black. */
export interface RestMessage {
  type: 'rest'
  picture: string | null
}

/** The item a screen draws, sent before the first state that names it. */
export interface ItemMessage {
  type: 'item'
  item: StageItem | null
}

export function idleMessage(now: number): StageMessage {
  return {
    type: 'state', seq: 0, item: null, rendition: 'cantado', time: 0, sampledAt: now, playing: false, duration: 0,
    manual: false, part: -1, titleCard: false, screen: 'normal', ended: false, endView: 'hold', offsetMs: 0,
    plain: false, look: 'dark', changedAt: now,
  }
}

const SCREENS: readonly ScreenMode[] = ['normal', 'black', 'blank', 'clear']

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)
const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v)

/** A state message read from the channel, or null when it is not one. */
export function readStageMessage(data: unknown): StageMessage | null {
  if (!isRecord(data) || data.type !== 'state') return null
  const m = data
  const item = m.item === null ? null : readItemRef(m.item)
  const itemOk = m.item === null || item !== null
  const numbersOk = [m.seq, m.time, m.sampledAt, m.duration, m.part, m.changedAt, m.offsetMs].every(finite)
  const flagsOk = [m.playing, m.manual, m.titleCard, m.ended, m.plain].every(v => typeof v === 'boolean')
  const enumsOk = isRendition(m.rendition) && (SCREENS as readonly unknown[]).includes(m.screen)
    && isEndView(m.endView) && isLook(m.look)
  if (!itemOk || !numbersOk || !flagsOk || !enumsOk) return null
  return { ...(m as unknown as StageMessage), item, offsetMs: clampOffset(m.offsetMs) }
}

// Far more than any item holds (a long chapter, a hymn of many verses); beyond is damage.
const MAX_PARTS = 2000
const MAX_STEPS = 5000
const MAX_CUES = 20000
const MAX_TEXT = 2000

const isText = (v: unknown, max = MAX_TEXT): v is string => typeof v === 'string' && v.length <= max

function readPart(raw: unknown): ItemPart | null {
  if (!isRecord(raw) || !isText(raw.label) || typeof raw.refrain !== 'boolean') return null
  if (!Array.isArray(raw.lines) || raw.lines.length > MAX_PARTS || !raw.lines.every(l => isText(l))) return null
  if (raw.verse !== undefined && !(Number.isInteger(raw.verse) && (raw.verse as number) > 0)) return null
  if (raw.caption !== undefined && !isText(raw.caption)) return null
  return {
    label: raw.label, lines: raw.lines as string[], refrain: raw.refrain,
    ...(raw.verse === undefined ? {} : { verse: raw.verse as number }),
    ...(raw.caption === undefined ? {} : { caption: raw.caption as string }),
  }
}

function readStep(raw: unknown, parts: number): ItemStep | null {
  if (!isRecord(raw) || !Number.isInteger(raw.part)) return null
  const part = raw.part as number
  if (part < -1 || part >= parts || !(raw.at === null || finite(raw.at))) return null
  return { part, at: raw.at as number | null }
}

function readCue(raw: unknown): WordCue | null {
  if (!isRecord(raw) || !Number.isInteger(raw.id) || !isText(raw.text) || !isRecord(raw.times)) return null
  const { start, end } = raw.times
  // Unreadable times are kept as the timing file gave them: such a cue never matches a time.
  if (typeof start !== 'number' || typeof end !== 'number') return null
  return { id: raw.id as number, times: { start, end }, text: raw.text }
}

/** The item of an item message, or undefined when the data is not one (null is "no item"). */
export function readItemMessage(data: unknown): StageItem | null | undefined {
  if (!isRecord(data) || data.type !== 'item') return undefined
  if (data.item === null) return null
  const it = data.item
  if (!isRecord(it)) return undefined
  const ref = readItemRef(it.ref)
  if (!ref || !isText(it.badge) || !isText(it.title)) return undefined
  if (!Array.isArray(it.parts) || it.parts.length > MAX_PARTS) return undefined
  if (!Array.isArray(it.steps) || it.steps.length > MAX_STEPS) return undefined
  const parts = it.parts.map(readPart)
  const steps = it.steps.map(s => readStep(s, parts.length))
  if (parts.includes(null) || steps.includes(null)) return undefined
  let cues: WordCue[] | null = null
  if (it.cues !== null) {
    if (!Array.isArray(it.cues) || it.cues.length > MAX_CUES) return undefined
    const read = it.cues.map(readCue)
    if (read.includes(null)) return undefined
    cues = read as WordCue[]
  }
  return { ref, badge: it.badge, title: it.title, parts: parts as ItemPart[], steps: steps as ItemStep[], cues }
}

/**
 * The item a screen may draw for a state: only the one the state names, never a stale one. A
 * screen keeps the last items it was sent (the next comes a moment before the state naming it).
 */
export function itemFor(message: StageMessage, kept: readonly StageItem[] | StageItem | null): StageItem | null {
  const items = kept === null ? [] : Array.isArray(kept) ? kept : [kept as StageItem]
  return items.find(item => sameItem(item.ref, message.item)) ?? null
}

/** The track time the message stands for at `now`: it runs on while playing, never past the end. */
export function messageClock(message: StageMessage, now: number): number {
  if (!message.playing) return message.time
  const t = message.time + Math.max(0, now - message.sampledAt) / 1000
  return message.duration > 0 ? Math.min(t, message.duration) : t
}

/** Pictures are sent as data addresses of an image; anything else is refused. */
const PICTURE = /^data:image\/(?:png|jpeg|webp);base64,[A-Za-z0-9+/=]+$/
/** A picture of the wall's size, compressed, is far below this. */
const MAX_PICTURE = 8 * 1024 * 1024

/** The rest picture of a rest message: null for none, undefined when the data is not one. */
export function readRestMessage(data: unknown): string | null | undefined {
  if (!isRecord(data) || data.type !== 'rest') return undefined
  if (data.picture === null) return null
  return typeof data.picture === 'string' && data.picture.length <= MAX_PICTURE && PICTURE.test(data.picture) ? data.picture : undefined
}

/**
 * What the stage draws. `part` set means that step (plain text), -1 the title card; `rest` is
 * the view between items: the church's picture, or black.
 */
export type StageScene =
  | { kind: 'black' }
  | { kind: 'blank' }
  | { kind: 'rest' }
  | { kind: 'stage', time: number, part: number | null, plain: boolean }

export interface SceneOptions {
  /** The operator's own view beside an open projection: black and blank are only marked. */
  ignoreScreen?: boolean
}

/** The scene of a message at track time `clock`. */
export function stageScene(message: StageMessage, clock: number, options: SceneOptions = {}): StageScene {
  if (message.item === null) return { kind: 'rest' }
  if (!options.ignoreScreen && message.screen !== 'normal') return { kind: message.screen === 'clear' ? 'rest' : message.screen }
  if (message.ended) {
    if (message.endView === 'black' && !options.ignoreScreen) return { kind: 'black' }
    if (message.endView === 'title') return { kind: 'stage', time: 0, part: -1, plain: true }
  }
  if (message.titleCard) return { kind: 'stage', time: 0, part: -1, plain: true }
  if (message.manual) return { kind: 'stage', time: 0, part: message.part, plain: true }
  return { kind: 'stage', time: highlightTime(clock, message.offsetMs), part: null, plain: message.plain }
}

/** The step index a scene shows (-1 for the title card), given the item's steps. */
export function scenePart(scene: StageScene, steps: readonly ItemStep[]): number | null {
  if (scene.kind !== 'stage') return null
  return scene.part ?? partAt(steps, scene.time)
}
