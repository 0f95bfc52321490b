// The service plan: today's hymns in the order they will be sung, each with its rendition
// and the verses chosen for it. Pure functions over plain values; every change returns a
// new plan. The same JSON form is kept in local storage and written to exported files.
import { isRendition, type Rendition } from './catalogue'

export const PLAN_STORAGE_KEY = 'orvela-culto-v1'
const PLAN_FORMAT = 'orvela-culto'
const PLAN_VERSION = 1
/** More than any service needs; a longer list is taken for damage. */
const PLAN_MAX_ENTRIES = 200

export interface VerseChoice {
  /** Numbered verses (1, 2, ...) left out; the refrain is never listed here. */
  skip: number[]
  /** Sing the last refrain once more before the hymn ends. */
  repeatRefrain: boolean
}

export interface PlanEntry extends VerseChoice {
  id: number
  number: number
  title: string
  rendition: Rendition
}

export interface ServicePlan {
  entries: PlanEntry[]
}

export type PlanHymn = { id: number, number: number, title: string }

export type PlanReadResult =
  | { ok: true, plan: ServicePlan }
  | { ok: false, reason: 'empty' | 'damaged' | 'unknown-version' }

export function emptyPlan(): ServicePlan {
  return { entries: [] }
}

export function wholeHymn(choice: VerseChoice): boolean {
  return choice.skip.length === 0 && !choice.repeatRefrain
}

export function indexOfHymn(plan: ServicePlan, id: number): number {
  return plan.entries.findIndex(e => e.id === id)
}

/** Appends the hymn at the end; a hymn already planned stays where it is. */
export function addHymn(plan: ServicePlan, hymn: PlanHymn, rendition: Rendition): ServicePlan {
  if (!Number.isInteger(hymn.id) || indexOfHymn(plan, hymn.id) >= 0) return plan
  const entry: PlanEntry = { id: hymn.id, number: hymn.number, title: hymn.title, rendition, skip: [], repeatRefrain: false }
  return { entries: [...plan.entries, entry] }
}

export function removeHymn(plan: ServicePlan, id: number): ServicePlan {
  const at = indexOfHymn(plan, id)
  if (at < 0) return plan
  return { entries: plan.entries.filter((_, i) => i !== at) }
}

/** Puts an entry back where it was (the undo of a removal); out-of-range positions clamp. */
export function insertEntry(plan: ServicePlan, entry: PlanEntry, at: number): ServicePlan {
  if (indexOfHymn(plan, entry.id) >= 0) return plan
  const entries = [...plan.entries]
  entries.splice(Math.max(0, Math.min(at, entries.length)), 0, entry)
  return { entries }
}

/** Moves the entry at `from` to position `to`; positions outside the list change nothing. */
export function moveEntry(plan: ServicePlan, from: number, to: number): ServicePlan {
  const n = plan.entries.length
  if (from === to || from < 0 || to < 0 || from >= n || to >= n) return plan
  const entries = [...plan.entries]
  const [moved] = entries.splice(from, 1)
  entries.splice(to, 0, moved!)
  return { entries }
}

function cleanSkip(skip: readonly number[]): number[] {
  return [...new Set(skip.filter(v => Number.isInteger(v) && v > 0))].sort((a, b) => a - b)
}

export function chooseVerses(plan: ServicePlan, id: number, choice: VerseChoice): ServicePlan {
  const at = indexOfHymn(plan, id)
  if (at < 0) return plan
  const entries = [...plan.entries]
  entries[at] = { ...entries[at]!, skip: cleanSkip(choice.skip), repeatRefrain: choice.repeatRefrain }
  return { entries }
}

export function chooseRendition(plan: ServicePlan, id: number, rendition: Rendition): ServicePlan {
  const at = indexOfHymn(plan, id)
  if (at < 0 || plan.entries[at]!.rendition === rendition) return plan
  const entries = [...plan.entries]
  entries[at] = { ...entries[at]!, rendition }
  return { entries }
}

export interface PlanPosition {
  index: number
  total: number
  previous: PlanEntry | null
  next: PlanEntry | null
}

/** Where a hymn stands in the plan, or null when it is not planned. */
export function planPosition(plan: ServicePlan, id: number): PlanPosition | null {
  const index = indexOfHymn(plan, id)
  if (index < 0) return null
  return {
    index,
    total: plan.entries.length,
    previous: plan.entries[index - 1] ?? null,
    next: plan.entries[index + 1] ?? null,
  }
}

export function serializePlan(plan: ServicePlan): string {
  return JSON.stringify({
    format: PLAN_FORMAT,
    version: PLAN_VERSION,
    entries: plan.entries.map(e => ({
      id: e.id, number: e.number, title: e.title, rendition: e.rendition, skip: e.skip, repeatRefrain: e.repeatRefrain,
    })),
  })
}

const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v > 0

function readEntry(raw: unknown): PlanEntry | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null
  const e = raw as Record<string, unknown>
  if (!isCount(e.id) || !isCount(e.number) || typeof e.title !== 'string') return null
  if (!isRendition(e.rendition)) return null
  if (!Array.isArray(e.skip) || !e.skip.every(isCount)) return null
  if (typeof e.repeatRefrain !== 'boolean') return null
  return { id: e.id, number: e.number, title: e.title, rendition: e.rendition, skip: cleanSkip(e.skip), repeatRefrain: e.repeatRefrain }
}

/**
 * Reads a stored or imported plan. Anything that is not exactly a plan of this version
 * (bad JSON, a wrong field, a hymn twice, too many entries) is refused as a whole: a plan
 * with holes in it would put the wrong hymn next on a Sunday.
 */
export function parsePlan(text: string | null | undefined): PlanReadResult {
  if (text === null || text === undefined || text.trim() === '') return { ok: false, reason: 'empty' }
  let data: unknown
  try {
    data = JSON.parse(text)
  }
  catch {
    return { ok: false, reason: 'damaged' }
  }
  if (typeof data !== 'object' || data === null || Array.isArray(data)) return { ok: false, reason: 'damaged' }
  const doc = data as Record<string, unknown>
  if (doc.format !== PLAN_FORMAT) return { ok: false, reason: 'damaged' }
  if (doc.version !== PLAN_VERSION) return { ok: false, reason: 'unknown-version' }
  if (!Array.isArray(doc.entries) || doc.entries.length > PLAN_MAX_ENTRIES) return { ok: false, reason: 'damaged' }
  const entries: PlanEntry[] = []
  for (const raw of doc.entries) {
    const entry = readEntry(raw)
    if (!entry || entries.some(e => e.id === entry.id)) return { ok: false, reason: 'damaged' }
    entries.push(entry)
  }
  return { ok: true, plan: { entries } }
}

export const RENDITION_LABELS: Record<Rendition, string> = {
  cantado: 'Cantado',
  instrumental: 'Instrumental',
  acapella: 'Acapella',
}
