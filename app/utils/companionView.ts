// What the companion pages (the remote, the stage display, the broadcast overlay) draw, read from
// the same messages the projection is sent. The one place that knows their shape on this side:
// when the messages change, this adapter changes and the pages do not. Pure: no Vue, no window.
import { partAt, stepItem, wordRows, type LyricWord } from './lyrics'
import { itemLine, shownStep, type StageItem } from './presentationItem'
import { itemFor, messageClock, stageScene, type StageMessage, type StageScene } from './stageMessage'
import type { CompanionContext } from './companion'

export interface CompanionView {
  /** The scene the wall shows now: the projection's, from the same message. */
  scene: StageScene
  /** The same with the words kept while the wall is black or blank: what the platform reads. */
  stand: StageScene
  /** The item the scene draws (only the one the state names). */
  item: StageItem | null
  /** The step on the wall, -1 for the title card, null when none. */
  step: number | null
  /** The label of the part on the wall ("Coro"), '' for none. */
  partLabel: string
  /** The first line of the next part that is shown, '' at the last. */
  nextLine: string
  /** The next item of the plan ("245 · Castillo fuerte"), '' when there is none. */
  nextItem: string
  /** The track's time and what is left, in seconds; null without a track. */
  elapsed: number | null
  remaining: number | null
  /** The item's title card text ("219 · Título"), '' without an item. */
  title: string
}

function named(entry: { label: string, title: string } | undefined): string {
  if (!entry) return ''
  return entry.label ? `${entry.label} · ${entry.title}` : entry.title
}

/** The view at `now` (ms on the operator's clock) from the last state, item and context. */
export function companionView(message: StageMessage, received: StageItem | null, context: CompanionContext, now: number): CompanionView {
  const item = itemFor(message, received)
  const clock = messageClock(message, now)
  const scene: StageScene = item ? stageScene(message, clock) : { kind: 'black' }
  // Where the stage stands even while the wall is dark: the stage display still reads it.
  const stand: StageScene = item ? stageScene(message, clock, { ignoreScreen: true }) : { kind: 'black' }
  const step = stand.kind === 'stage' && item ? stand.part ?? partAt(item.steps, stand.time) : null
  const part = item && step !== null && step >= 0 ? item.parts[item.steps[step]?.part ?? -1] : undefined
  const next = item && step !== null ? shownStep(item, step, 1) : null
  const timed = !message.manual && message.duration > 0
  return {
    scene,
    stand,
    item,
    step,
    partLabel: part?.label ?? '',
    nextLine: item && next !== null ? itemLine(item, next) : '',
    nextItem: context.current >= 0 ? named(context.plan[context.current + 1]) : '',
    elapsed: timed ? clock : null,
    remaining: timed ? Math.max(0, message.duration - clock) : null,
    title: item ? named({ label: item.badge, title: item.title }) : '',
  }
}

/**
 * The lines of the overlay: the row being sung and the one after it (two lines in the lower
 * third), with the lit word; the first two rows before anything is lit. Empty when the wall shows
 * no words.
 */
export function overlayRows(view: CompanionView, message: StageMessage, count = 2): LyricWord[][] {
  if (view.scene.kind !== 'stage' || !view.item || view.step === null || view.step < 0) return []
  const current = stepItem(view.item, view.step, message.duration)
  if (!current) return []
  const time = view.scene.time
  const plainRow = (line: string, r: number) => line.split(/\s+/).filter(Boolean)
    .map((text, w) => ({ id: r * 1000 + w, text, isCurrent: false, isPast: false }))
  const rows = view.scene.plain || view.scene.part !== null
    ? current.part.lines.map(plainRow)
    : wordRows(current, view.item.cues, time)
  const lit = rows.findIndex(row => row.some(w => w.isCurrent))
  const from = lit < 0 ? 0 : Math.min(lit, Math.max(0, rows.length - count))
  return rows.slice(from, from + count)
}
