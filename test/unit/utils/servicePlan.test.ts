import { describe, expect, it } from 'vitest'
import {
  addHymn, chooseRendition, chooseVerses, emptyPlan, insertEntry, moveEntry, parsePlan, planPosition, removeHymn,
  serializePlan, type PlanEntry, type ServicePlan,
} from '../../../app/utils/servicePlan'

const hymn = (n: number) => ({ id: n, number: n, title: `Himno ${n}` })
const planOf = (...ids: number[]): ServicePlan =>
  ids.reduce((plan, id) => addHymn(plan, hymn(id), 'cantado'), emptyPlan())
const ids = (plan: ServicePlan) => plan.entries.map(e => e.id)

describe('changing the plan', () => {
  it.each([
    ['adds at the end', planOf(219, 6), (p: ServicePlan) => addHymn(p, hymn(480), 'cantado'), [219, 6, 480]],
    ['keeps a hymn once, where it was', planOf(219, 6), (p: ServicePlan) => addHymn(p, hymn(219), 'acapella'), [219, 6]],
    ['ignores a hymn without a whole-number id', planOf(219), (p: ServicePlan) => addHymn(p, { id: Number.NaN, number: 1, title: 'x' }, 'cantado'), [219]],
    ['removes one hymn', planOf(219, 6, 480), (p: ServicePlan) => removeHymn(p, 6), [219, 480]],
    ['removing a hymn not planned changes nothing', planOf(219, 6), (p: ServicePlan) => removeHymn(p, 12), [219, 6]],
    ['moves down', planOf(219, 6, 480, 12), (p: ServicePlan) => moveEntry(p, 0, 2), [6, 480, 219, 12]],
    ['moves up', planOf(219, 6, 480, 12), (p: ServicePlan) => moveEntry(p, 3, 1), [219, 12, 6, 480]],
    ['a move past the end changes nothing', planOf(219, 6), (p: ServicePlan) => moveEntry(p, 1, 2), [219, 6]],
    ['a move before the start changes nothing', planOf(219, 6), (p: ServicePlan) => moveEntry(p, 0, -1), [219, 6]],
    ['undo puts a removed entry back in its place', planOf(219, 480), (p: ServicePlan) => insertEntry(p, planOf(6).entries[0]!, 1), [219, 6, 480]],
    ['undo past the end appends', planOf(219), (p: ServicePlan) => insertEntry(p, planOf(6).entries[0]!, 9), [219, 6]],
  ])('%s', (_name, start, change, expected) => {
    const before = serializePlan(start)
    expect(ids(change(start))).toEqual(expected)
    expect(serializePlan(start)).toBe(before)
  })

  it('records the rendition chosen when the hymn was added, and a later choice', () => {
    let plan = addHymn(emptyPlan(), hymn(6), 'instrumental')
    expect(plan.entries[0]).toEqual({ id: 6, number: 6, title: 'Himno 6', rendition: 'instrumental', skip: [], repeatRefrain: false })
    plan = chooseRendition(plan, 6, 'acapella')
    expect(plan.entries[0]!.rendition).toBe('acapella')
  })

  it.each([
    [[2], false, [2]],
    [[3, 2, 3], true, [2, 3]],
    [[0, -1, 2.5, 4], false, [4]],
    [[], true, []],
  ])('choosing verses: skip %j, repeat %s → skip %j', (skip, repeatRefrain, kept) => {
    const plan = chooseVerses(planOf(480, 6), 480, { skip, repeatRefrain })
    expect(plan.entries[0]).toMatchObject({ id: 480, skip: kept, repeatRefrain })
    expect(plan.entries[1]).toMatchObject({ id: 6, skip: [], repeatRefrain: false })
  })

  it.each([
    [219, { index: 0, total: 3, previous: null, next: 6 }],
    [6, { index: 1, total: 3, previous: 219, next: 480 }],
    [480, { index: 2, total: 3, previous: 6, next: null }],
  ])('position of %i', (id, expected) => {
    const at = planPosition(planOf(219, 6, 480), id)!
    expect({ ...at, previous: at.previous?.id ?? null, next: at.next?.id ?? null }).toEqual(expected)
  })

  it('a hymn outside the plan has no position', () => {
    expect(planPosition(planOf(219), 6)).toBeNull()
  })
})

describe('stored and exported form', () => {
  const sample = chooseVerses(addHymn(planOf(219, 6), hymn(480), 'instrumental'), 480, { skip: [2], repeatRefrain: true })

  it('round-trips', () => {
    expect(parsePlan(serializePlan(sample))).toEqual({ ok: true, plan: sample })
  })

  it('is a small versioned document', () => {
    expect(JSON.parse(serializePlan(sample))).toEqual({
      format: 'orvela-culto',
      version: 1,
      entries: [
        { id: 219, number: 219, title: 'Himno 219', rendition: 'cantado', skip: [], repeatRefrain: false },
        { id: 6, number: 6, title: 'Himno 6', rendition: 'cantado', skip: [], repeatRefrain: false },
        { id: 480, number: 480, title: 'Himno 480', rendition: 'instrumental', skip: [2], repeatRefrain: true },
      ],
    })
  })

  const entry = (over: Partial<Record<keyof PlanEntry, unknown>> = {}) =>
    ({ id: 6, number: 6, title: 'Himno 6', rendition: 'cantado', skip: [], repeatRefrain: false, ...over })
  const doc = (entries: unknown, over: Record<string, unknown> = {}) =>
    JSON.stringify({ format: 'orvela-culto', version: 1, entries, ...over })

  it.each([
    ['nothing stored', null, 'empty'],
    ['blank text', '  ', 'empty'],
    ['cut-off JSON', doc([entry()]).slice(0, 30), 'damaged'],
    ['a bare array', JSON.stringify([entry()]), 'damaged'],
    ['another format', doc([entry()], { format: 'orvela-recientes' }), 'damaged'],
    ['a newer version', doc([entry()], { version: 2 }), 'unknown-version'],
    ['the version as text', doc([entry()], { version: '1' }), 'unknown-version'],
    ['entries missing', JSON.stringify({ format: 'orvela-culto', version: 1 }), 'damaged'],
    ['an entry without id', doc([entry({ id: undefined })]), 'damaged'],
    ['an id as text', doc([entry({ id: '6' })]), 'damaged'],
    ['an unknown rendition', doc([entry({ rendition: 'karaoke' })]), 'damaged'],
    ['a verse as text', doc([entry({ skip: ['2'] })]), 'damaged'],
    ['the refrain skipped', doc([entry({ skip: [0] })]), 'damaged'],
    ['repeat as a number', doc([entry({ repeatRefrain: 1 })]), 'damaged'],
    ['a title as a number', doc([entry({ title: 6 })]), 'damaged'],
    ['the same hymn twice', doc([entry(), entry()]), 'damaged'],
    ['an endless list', doc(Array.from({ length: 201 }, (_, i) => entry({ id: i + 1, number: i + 1 }))), 'damaged'],
  ])('refuses %s as %s', (_name, text, reason) => {
    expect(parsePlan(text)).toEqual({ ok: false, reason })
  })

  it('reads an empty plan and drops unknown fields', () => {
    expect(parsePlan(doc([]))).toEqual({ ok: true, plan: { entries: [] } })
    expect(parsePlan(doc([{ ...entry(), note: 'x' }]))).toEqual({ ok: true, plan: { entries: [entry()] } })
  })
})
