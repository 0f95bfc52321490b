// The service plan: today's items (hymns, and any other kind the stage presents) in the order
// they will be shown, each with its rendition and the verses chosen for it. Pure functions over
// plain values; every change returns a new plan. The same JSON form is kept in local storage and
// written to exported files; plans of the first format (hymns by number) are still read.
import { isRendition, type Rendition } from './catalogue'
import { hymnIdOf, hymnRef } from './hymnItem'
import { readItemRef, sameItem, type ItemKind, type ItemRef } from './presentationItem'

/**
 * Each format version keeps its plan under its own key: a program of an older version never
 * finds (and so never empties) a plan it cannot read. This version reads the older keys too.
 */
export const PLAN_STORAGE_KEY = 'orvela-culto-v2'
export const OLDER_PLAN_KEYS: readonly string[] = ['orvela-culto-v1']
/** Where this version keeps its plan when its own key holds one of a newer program. */
export const PLAN_BESIDE_KEY = 'orvela-culto-v2-propio'
const PLAN_FORMAT = 'orvela-culto'
const PLAN_VERSION = 2
/** More than any service needs; a longer list is taken for damage. */
const PLAN_MAX_ENTRIES = 200

export interface VerseChoice {
  /** Numbered verses (1, 2, ...) left out; the refrain is never listed here. */
  skip: number[]
  /** Sing the last refrain once more before the hymn ends. */
  repeatRefrain: boolean
}

export interface PlanEntry extends VerseChoice {
  item: ItemRef
  /** The item's badge and title as the plan last saw them; its own record's win when at hand. */
  label: string
  title: string
  rendition: Rendition
}

export interface ServicePlan {
  entries: PlanEntry[]
}

/** An item as the plan names it. */
export interface PlanItem { ref: ItemRef, label: string, title: string }

export type PlanReadResult =
  | { ok: true, plan: ServicePlan }
  | { ok: false, reason: 'empty' | 'damaged' | 'unknown-version' }

export function emptyPlan(): ServicePlan {
  return { entries: [] }
}

export function wholeHymn(choice: VerseChoice): boolean {
  return choice.skip.length === 0 && !choice.repeatRefrain
}

export function indexOfItem(plan: ServicePlan, ref: ItemRef): number {
  return plan.entries.findIndex(e => sameItem(e.item, ref))
}

/** Appends the item at the end; an item already planned stays where it is. */
export function addItem(plan: ServicePlan, item: PlanItem, rendition: Rendition, choice?: VerseChoice): ServicePlan {
  if (indexOfItem(plan, item.ref) >= 0) return plan
  const entry: PlanEntry = {
    item: item.ref, label: item.label, title: item.title, rendition,
    skip: cleanSkip(choice?.skip ?? []), repeatRefrain: choice?.repeatRefrain ?? false,
  }
  return { entries: [...plan.entries, entry] }
}

export function removeItem(plan: ServicePlan, ref: ItemRef): ServicePlan {
  const at = indexOfItem(plan, ref)
  if (at < 0) return plan
  return { entries: plan.entries.filter((_, i) => i !== at) }
}

/** Puts an entry back where it was (the undo of a removal); out-of-range positions clamp. */
export function insertEntry(plan: ServicePlan, entry: PlanEntry, at: number): ServicePlan {
  if (indexOfItem(plan, entry.item) >= 0) return plan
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

function changeEntry(plan: ServicePlan, ref: ItemRef, change: (entry: PlanEntry) => PlanEntry): ServicePlan {
  const at = indexOfItem(plan, ref)
  if (at < 0) return plan
  const next = change(plan.entries[at]!)
  if (next === plan.entries[at]) return plan
  const entries = [...plan.entries]
  entries[at] = next
  return { entries }
}

export function chooseVerses(plan: ServicePlan, ref: ItemRef, choice: VerseChoice): ServicePlan {
  return changeEntry(plan, ref, e => ({ ...e, skip: cleanSkip(choice.skip), repeatRefrain: choice.repeatRefrain }))
}

export function chooseRendition(plan: ServicePlan, ref: ItemRef, rendition: Rendition): ServicePlan {
  return changeEntry(plan, ref, e => (e.rendition === rendition ? e : { ...e, rendition }))
}

export interface PlanPosition {
  index: number
  total: number
  previous: PlanEntry | null
  next: PlanEntry | null
}

/** Where an item stands in the plan, or null when it is not planned. */
export function planPosition(plan: ServicePlan, ref: ItemRef): PlanPosition | null {
  const index = indexOfItem(plan, ref)
  if (index < 0) return null
  return {
    index,
    total: plan.entries.length,
    previous: plan.entries[index - 1] ?? null,
    next: plan.entries[index + 1] ?? null,
  }
}

/** What "Siguiente: …" names after an item's last part in the plan: the next item, or the plan's end. */
export function afterInPlan(at: PlanPosition | null): string {
  if (!at) return ''
  const next = at.next
  if (!next) return 'fin del orden del culto'
  return next.item.kind === 'hymn' ? `himno ${next.label} · ${next.title}` : next.title
}

// --- checking against what the program holds --------------------------------------------

/** What the program knows of an item: its name, null when it holds no such item, undefined when it cannot tell yet. */
export type PlanLookup = (ref: ItemRef) => { label: string, title: string } | null | undefined

export interface CheckedPlan {
  plan: ServicePlan
  /** Entries the program holds no item for, as the plan named them. */
  dropped: PlanEntry[]
  /** Some entries could not be checked yet. */
  pending: boolean
}

/**
 * The plan as the program can show it: entries it holds no item for are dropped (a plan from
 * elsewhere may name a hymn this hymnal does not have), and the others take the badge and
 * title of the program's own record rather than what the plan says.
 */
export function checkPlan(plan: ServicePlan, lookup: PlanLookup): CheckedPlan {
  const dropped: PlanEntry[] = []
  let pending = false
  let changed = false
  const entries: PlanEntry[] = []
  for (const entry of plan.entries) {
    const known = lookup(entry.item)
    if (known === undefined) {
      pending = true
      entries.push(entry)
    }
    else if (known === null) {
      dropped.push(entry)
      changed = true
    }
    else if (known.label !== entry.label || known.title !== entry.title) {
      entries.push({ ...entry, label: known.label, title: known.title })
      changed = true
    }
    else {
      entries.push(entry)
    }
  }
  return { plan: changed ? { entries } : plan, dropped, pending }
}

/** How a notice names an entry the program could not find: a hymn by its number, others by title. */
function entryName(entry: PlanEntry): string {
  const hymn = hymnIdOf(entry.item)
  return hymn === null ? `«${entry.title}»` : String(hymn)
}

// Where each kind's items are looked for, as the notice of dropped entries names it.
const KIND_PLACES: Record<ItemKind, string> = { hymn: 'el himnario', song: 'los cantos propios', passage: 'la Biblia' }

/** The notice of entries dropped for want of their item, grouped by where they were looked for. */
export function droppedNotice(dropped: readonly PlanEntry[]): string {
  const kinds = [...new Set(dropped.map(e => e.item.kind))]
  const reasons = kinds.map(kind => `no están en ${KIND_PLACES[kind]}: ${dropped.filter(e => e.item.kind === kind).map(entryName).join(', ')}`)
  return `Se quitaron del orden del culto porque ${reasons.join('; y porque ')}.`
}

// --- the stored and exported form ---------------------------------------------------------

export function serializePlan(plan: ServicePlan): string {
  return JSON.stringify({
    format: PLAN_FORMAT,
    version: PLAN_VERSION,
    entries: plan.entries.map(e => ({
      item: { kind: e.item.kind, id: e.item.id },
      label: e.label,
      title: e.title,
      rendition: e.rendition,
      skip: e.skip,
      repeatRefrain: e.repeatRefrain,
    })),
  })
}

const isCount = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v > 0

function readChoice(e: Record<string, unknown>): (VerseChoice & { rendition: Rendition }) | null {
  if (!isRendition(e.rendition)) return null
  if (!Array.isArray(e.skip) || !e.skip.every(isCount)) return null
  if (typeof e.repeatRefrain !== 'boolean') return null
  return { rendition: e.rendition, skip: cleanSkip(e.skip), repeatRefrain: e.repeatRefrain }
}

/** An entry of the first format: a hymn by its id, with the number and title the file gave. */
function readFirstEntry(e: Record<string, unknown>): PlanEntry | null {
  if (!isCount(e.id) || !isCount(e.number) || typeof e.title !== 'string') return null
  const choice = readChoice(e)
  return choice && { item: hymnRef(e.id), label: String(e.number), title: e.title, ...choice }
}

function readEntry(e: Record<string, unknown>): PlanEntry | null {
  const item = readItemRef(e.item)
  if (!item || typeof e.label !== 'string' || typeof e.title !== 'string') return null
  // A hymn is named by its number and nothing else.
  if (item.kind === 'hymn' && hymnIdOf(item) === null) return null
  const choice = readChoice(e)
  return choice && { item, label: e.label, title: e.title, ...choice }
}

/**
 * Reads a stored or imported plan. Anything that is not exactly a plan of a version this
 * program reads (bad JSON, a wrong field, an item twice, too many entries) is refused as a
 * whole: a plan with holes in it would put the wrong item next on a Sunday. A plan of a newer
 * version is told apart, so that it can be kept rather than replaced.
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
  if (doc.version !== 1 && doc.version !== PLAN_VERSION) {
    return { ok: false, reason: isCount(doc.version) && doc.version > PLAN_VERSION ? 'unknown-version' : 'damaged' }
  }
  const read = doc.version === 1 ? readFirstEntry : readEntry
  if (!Array.isArray(doc.entries) || doc.entries.length > PLAN_MAX_ENTRIES) return { ok: false, reason: 'damaged' }
  const entries: PlanEntry[] = []
  for (const raw of doc.entries) {
    const entry = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? read(raw as Record<string, unknown>) : null
    if (!entry || entries.some(e => sameItem(e.item, entry.item))) return { ok: false, reason: 'damaged' }
    entries.push(entry)
  }
  return { ok: true, plan: { entries } }
}

export interface StoredPlanChoice {
  /** The plan to start from. */
  plan: ServicePlan
  /** Where this page load keeps its changes. */
  writeKey: string
  /** What the operator is told about the stored plan, if anything. */
  problem: 'damaged' | 'newer' | null
  /** Write the starting plan under `writeKey` at once (found under an older key, or what was there is damaged). */
  writeNow: boolean
}

/**
 * Which stored plan a page load starts from, given what storage holds under each key. A plan
 * of a newer version is never written over: the plan of this version goes beside it.
 */
export function chooseStoredPlan(read: (key: string) => string | null): StoredPlanChoice {
  const own = parsePlan(read(PLAN_STORAGE_KEY))
  if (own.ok) return { plan: own.plan, writeKey: PLAN_STORAGE_KEY, problem: null, writeNow: false }
  if (!own.ok && own.reason === 'unknown-version') {
    const beside = parsePlan(read(PLAN_BESIDE_KEY))
    return { plan: beside.ok ? beside.plan : emptyPlan(), writeKey: PLAN_BESIDE_KEY, problem: 'newer', writeNow: false }
  }
  if (own.reason === 'damaged') return { plan: emptyPlan(), writeKey: PLAN_STORAGE_KEY, problem: 'damaged', writeNow: true }
  for (const key of OLDER_PLAN_KEYS) {
    const older = parsePlan(read(key))
    if (older.ok) return { plan: older.plan, writeKey: PLAN_STORAGE_KEY, problem: null, writeNow: true }
    if (older.reason === 'unknown-version') return { plan: emptyPlan(), writeKey: PLAN_STORAGE_KEY, problem: 'newer', writeNow: false }
    if (older.reason === 'damaged') return { plan: emptyPlan(), writeKey: PLAN_STORAGE_KEY, problem: 'damaged', writeNow: false }
  }
  return { plan: emptyPlan(), writeKey: PLAN_STORAGE_KEY, problem: null, writeNow: false }
}

export const RENDITION_LABELS: Record<Rendition, string> = {
  cantado: 'Cantado',
  instrumental: 'Instrumental',
  acapella: 'Acapella',
}
