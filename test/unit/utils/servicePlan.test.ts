import { describe, expect, it } from 'vitest'
import { hymnRef } from '../../../app/utils/hymnItem'
import type { ItemRef } from '../../../app/utils/presentationItem'
import {
  addItem, afterInPlan, checkPlan, chooseRendition, chooseStoredPlan, chooseVerses, droppedNotice, emptyPlan, insertEntry, moveEntry, OLDER_PLAN_KEYS,
  parsePlan, PLAN_BESIDE_KEY, PLAN_STORAGE_KEY, planPosition, removeItem, serializePlan, type PlanLookup, type ServicePlan,
} from '../../../app/utils/servicePlan'

const hymn = (n: number) => ({ ref: hymnRef(n), label: String(n), title: `Himno ${n}` })
const song: ItemRef = { kind: 'song', id: 'c5a1' }
const planOf = (...ids: number[]): ServicePlan =>
  ids.reduce((plan, id) => addItem(plan, hymn(id), 'cantado'), emptyPlan())
const ids = (plan: ServicePlan) => plan.entries.map(e => e.item.kind === 'hymn' ? Number(e.item.id) : e.item.id)

describe('changing the plan', () => {
  it.each([
    ['adds at the end', planOf(219, 6), (p: ServicePlan) => addItem(p, hymn(480), 'cantado'), [219, 6, 480]],
    ['keeps a hymn once, where it was', planOf(219, 6), (p: ServicePlan) => addItem(p, hymn(219), 'acapella'), [219, 6]],
    ['takes an item of another kind', planOf(219), (p: ServicePlan) => addItem(p, { ref: song, label: '', title: 'Mi canto' }, 'cantado'), [219, 'c5a1']],
    ['removes one hymn', planOf(219, 6, 480), (p: ServicePlan) => removeItem(p, hymnRef(6)), [219, 480]],
    ['removing a hymn not planned changes nothing', planOf(219, 6), (p: ServicePlan) => removeItem(p, hymnRef(12)), [219, 6]],
    ['a song of the same id is another item', planOf(6), (p: ServicePlan) => removeItem(p, { kind: 'song', id: '6' }), [6]],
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
    let plan = addItem(emptyPlan(), hymn(6), 'instrumental')
    expect(plan.entries[0]).toEqual({ item: hymnRef(6), label: '6', title: 'Himno 6', rendition: 'instrumental', skip: [], repeatRefrain: false })
    plan = chooseRendition(plan, hymnRef(6), 'acapella')
    expect(plan.entries[0]!.rendition).toBe('acapella')
  })

  it('an entry taken out and put back keeps its place, rendition and verses', () => {
    const chosen = chooseVerses(chooseRendition(planOf(219, 477, 6), hymnRef(477), 'instrumental'), hymnRef(477), { skip: [2], repeatRefrain: true })
    const entry = chosen.entries[1]!
    expect(insertEntry(removeItem(chosen, hymnRef(477)), entry, 1)).toEqual(chosen)
  })

  it('added again with its former choices, an item keeps them', () => {
    const plan = addItem(planOf(219), hymn(477), 'cantado', { skip: [3, 2, 2], repeatRefrain: true })
    expect(plan.entries[1]).toMatchObject({ skip: [2, 3], repeatRefrain: true })
  })

  it.each([
    [[2], false, [2]],
    [[3, 2, 3], true, [2, 3]],
    [[0, -1, 2.5, 4], false, [4]],
    [[], true, []],
  ])('choosing verses: skip %j, repeat %s → skip %j', (skip, repeatRefrain, kept) => {
    const plan = chooseVerses(planOf(480, 6), hymnRef(480), { skip, repeatRefrain })
    expect(plan.entries[0]).toMatchObject({ item: hymnRef(480), skip: kept, repeatRefrain })
    expect(plan.entries[1]).toMatchObject({ item: hymnRef(6), skip: [], repeatRefrain: false })
  })

  it.each([
    [219, { index: 0, total: 3, previous: null, next: '6' }],
    [6, { index: 1, total: 3, previous: '219', next: '480' }],
    [480, { index: 2, total: 3, previous: '6', next: null }],
  ])('position of %i', (id, expected) => {
    const at = planPosition(planOf(219, 6, 480), hymnRef(id))!
    expect({ ...at, previous: at.previous?.item.id ?? null, next: at.next?.item.id ?? null }).toEqual(expected)
  })

  it('a hymn outside the plan has no position', () => {
    expect(planPosition(planOf(219), hymnRef(6))).toBeNull()
  })

  // "Siguiente: …" after the last part: a hymn by its number, a song by its title, never "himno Propio".
  const withSong = addItem(planOf(219), { ref: song, label: 'Propio', title: 'Mi canto' }, 'cantado')
  it.each<[string, ServicePlan, ItemRef, string]>([
    ['a hymn, then a hymn', planOf(219, 6), hymnRef(219), 'himno 6 · Himno 6'],
    ['a hymn, then a song', withSong, hymnRef(219), 'Mi canto'],
    ['a song, then a hymn', addItem(withSong, hymn(6), 'cantado'), song, 'himno 6 · Himno 6'],
    ['the last item', withSong, song, 'fin del orden del culto'],
    ['an item outside the plan', planOf(219), hymnRef(6), ''],
  ])('after the item\'s last part: %s', (_name, plan, ref, text) => {
    expect(afterInPlan(planPosition(plan, ref))).toBe(text)
  })
})

describe('checking a plan against the program\'s items', () => {
  const catalogue: Record<string, { label: string, title: string }> = {
    219: { label: '219', title: 'Junto a tu pecho' },
    6: { label: '6', title: 'Santo, santo' },
  }
  const hymnsOnly: PlanLookup = ref => (ref.kind === 'hymn' ? catalogue[ref.id] ?? null : undefined)

  it('drops entries the program has no item for and keeps the rest in order', () => {
    const checked = checkPlan(planOf(219, 614, 6, 700), hymnsOnly)
    expect(ids(checked.plan)).toEqual([219, 6])
    expect(checked.dropped.map(e => e.item.id)).toEqual(['614', '700'])
    expect(checked.pending).toBe(false)
  })

  it('shows the catalogue\'s number and title, not the file\'s', () => {
    const fromFile = parsePlan(JSON.stringify({
      format: 'orvela-culto', version: 1,
      entries: [{ id: 219, number: 1, title: 'Otro título', rendition: 'cantado', skip: [], repeatRefrain: false }],
    }))
    if (!fromFile.ok) throw new Error('not read')
    expect(checkPlan(fromFile.plan, hymnsOnly).plan.entries[0]).toMatchObject({ label: '219', title: 'Junto a tu pecho' })
  })

  it('keeps an entry it cannot check yet (its kind has not loaded) and says so', () => {
    const plan = addItem(planOf(219), { ref: song, label: '', title: 'Mi canto' }, 'cantado')
    const checked = checkPlan(plan, hymnsOnly)
    expect(ids(checked.plan)).toEqual([219, 'c5a1'])
    expect(checked.pending).toBe(true)
  })

  it.each([
    ['hymns', [614, 700], 'Se quitaron del orden del culto porque no están en el himnario: 614, 700.'],
    ['a song', ['Mi canto'], 'Se quitaron del orden del culto porque no están en los cantos propios: «Mi canto».'],
    ['both', [614, 'Mi canto', 700], 'Se quitaron del orden del culto porque no están en el himnario: 614, 700; y porque no están en los cantos propios: «Mi canto».'],
  ])('names the dropped %s where they were looked for', (_name, items, notice) => {
    const plan = items.reduce<ServicePlan>((p, item) => addItem(p, typeof item === 'number' ? hymn(item) : { ref: song, label: 'Propio', title: item }, 'cantado'), emptyPlan())
    const { dropped } = checkPlan(plan, () => null)
    expect(droppedNotice(dropped)).toBe(notice)
  })

  it('hands back the same plan when nothing changes', () => {
    const plan = addItem(emptyPlan(), { ref: hymnRef(219), ...catalogue['219']! }, 'cantado')
    expect(checkPlan(plan, hymnsOnly).plan).toBe(plan)
  })
})

describe('stored and exported form', () => {
  const sample = chooseVerses(addItem(addItem(planOf(219, 6), hymn(480), 'instrumental'), { ref: song, label: '', title: 'Mi canto' }, 'cantado'),
    hymnRef(480), { skip: [2], repeatRefrain: true })

  it('round-trips, items of every kind', () => {
    expect(parsePlan(serializePlan(sample))).toEqual({ ok: true, plan: sample })
  })

  it('is a small versioned document', () => {
    expect(JSON.parse(serializePlan(planOf(480)))).toEqual({
      format: 'orvela-culto',
      version: 2,
      entries: [{ item: { kind: 'hymn', id: '480' }, label: '480', title: 'Himno 480', rendition: 'cantado', skip: [], repeatRefrain: false }],
    })
  })

  it('reads a plan of the first format (hymns by number)', () => {
    const text = JSON.stringify({
      format: 'orvela-culto', version: 1,
      entries: [
        { id: 219, number: 219, title: 'Himno 219', rendition: 'cantado', skip: [], repeatRefrain: false },
        { id: 480, number: 480, title: 'Himno 480', rendition: 'instrumental', skip: [2], repeatRefrain: true },
      ],
    })
    expect(parsePlan(text)).toEqual({
      ok: true,
      plan: { entries: [
        { item: hymnRef(219), label: '219', title: 'Himno 219', rendition: 'cantado', skip: [], repeatRefrain: false },
        { item: hymnRef(480), label: '480', title: 'Himno 480', rendition: 'instrumental', skip: [2], repeatRefrain: true },
      ] },
    })
  })

  const first = (over: Record<string, unknown> = {}) =>
    ({ id: 6, number: 6, title: 'Himno 6', rendition: 'cantado', skip: [], repeatRefrain: false, ...over })
  const entry = (over: Record<string, unknown> = {}) =>
    ({ item: { kind: 'hymn', id: '6' }, label: '6', title: 'Himno 6', rendition: 'cantado', skip: [], repeatRefrain: false, ...over })
  const doc = (entries: unknown, over: Record<string, unknown> = {}) =>
    JSON.stringify({ format: 'orvela-culto', version: 2, entries, ...over })
  const firstDoc = (entries: unknown) => JSON.stringify({ format: 'orvela-culto', version: 1, entries })

  it.each([
    ['nothing stored', null, 'empty'],
    ['blank text', '  ', 'empty'],
    ['cut-off JSON', doc([entry()]).slice(0, 30), 'damaged'],
    ['a bare array', JSON.stringify([entry()]), 'damaged'],
    ['another format', doc([entry()], { format: 'orvela-recientes' }), 'damaged'],
    ['a newer version', doc([entry()], { version: 3 }), 'unknown-version'],
    ['a version that never was', doc([entry()], { version: 0 }), 'damaged'],
    ['the version as text', doc([entry()], { version: '2' }), 'damaged'],
    ['entries missing', JSON.stringify({ format: 'orvela-culto', version: 2 }), 'damaged'],
    ['an entry without its item', doc([entry({ item: undefined })]), 'damaged'],
    ['an item of an unknown kind', doc([entry({ item: { kind: 'video', id: '6' } })]), 'damaged'],
    ['a hymn not named by a number', doc([entry({ item: { kind: 'hymn', id: 'seis' } })]), 'damaged'],
    ['an item id of nothing', doc([entry({ item: { kind: 'song', id: '  ' } })]), 'damaged'],
    ['an unknown rendition', doc([entry({ rendition: 'karaoke' })]), 'damaged'],
    ['a verse as text', doc([entry({ skip: ['2'] })]), 'damaged'],
    ['the refrain skipped', doc([entry({ skip: [0] })]), 'damaged'],
    ['repeat as a number', doc([entry({ repeatRefrain: 1 })]), 'damaged'],
    ['a title as a number', doc([entry({ title: 6 })]), 'damaged'],
    ['the same hymn twice', doc([entry(), entry()]), 'damaged'],
    ['an endless list', doc(Array.from({ length: 201 }, (_, i) => entry({ item: { kind: 'hymn', id: String(i + 1) } }))), 'damaged'],
    ['a first-format entry without id', firstDoc([first({ id: undefined })]), 'damaged'],
    ['a first-format id as text', firstDoc([first({ id: '6' })]), 'damaged'],
    ['a first-format hymn twice', firstDoc([first(), first()]), 'damaged'],
  ])('refuses %s as %s', (_name, text, reason) => {
    expect(parsePlan(text)).toEqual({ ok: false, reason })
  })

  it('reads an empty plan and drops unknown fields', () => {
    expect(parsePlan(doc([]))).toEqual({ ok: true, plan: { entries: [] } })
    const read = parsePlan(doc([{ ...entry(), note: 'x' }]))
    expect(read.ok && read.plan.entries[0]).toEqual({ ...entry(), item: hymnRef(6) })
  })
})

describe('which stored plan a page load starts from', () => {
  const current = serializePlan(planOf(219, 6))
  const older = JSON.stringify({ format: 'orvela-culto', version: 1, entries: [{ id: 480, number: 480, title: 'Himno 480', rendition: 'cantado', skip: [], repeatRefrain: false }] })
  const newer = JSON.stringify({ format: 'orvela-culto', version: 9, entries: [{ whatever: true }] })
  const stored = (values: Record<string, string>) => (key: string) => values[key] ?? null
  const [olderKey] = OLDER_PLAN_KEYS

  it.each<[string, Record<string, string>, number[], string, string | null, boolean]>([
    ['nothing stored: an empty plan', {}, [], PLAN_STORAGE_KEY, null, false],
    ['its own plan', { [PLAN_STORAGE_KEY]: current }, [219, 6], PLAN_STORAGE_KEY, null, false],
    ['its own plan before an older one', { [PLAN_STORAGE_KEY]: current, [olderKey!]: older }, [219, 6], PLAN_STORAGE_KEY, null, false],
    ['a plan of the older version, written under the new key', { [olderKey!]: older }, [480], PLAN_STORAGE_KEY, null, true],
    ['a damaged plan: an empty one, said so', { [PLAN_STORAGE_KEY]: '{"format":' }, [], PLAN_STORAGE_KEY, 'damaged', true],
    ['a newer plan under the older key: kept, a new one beside', { [olderKey!]: newer }, [], PLAN_STORAGE_KEY, 'newer', false],
    ['a newer plan under its own key: kept, this one beside it', { [PLAN_STORAGE_KEY]: newer }, [], PLAN_BESIDE_KEY, 'newer', false],
    ['beside a newer plan, its own from before', { [PLAN_STORAGE_KEY]: newer, [PLAN_BESIDE_KEY]: current }, [219, 6], PLAN_BESIDE_KEY, 'newer', false],
  ])('%s', (_name, values, planned, writeKey, problem, writeNow) => {
    const start = chooseStoredPlan(stored(values))
    expect({ planned: ids(start.plan), writeKey: start.writeKey, problem: start.problem, writeNow: start.writeNow })
      .toEqual({ planned, writeKey, problem, writeNow })
  })

  it('never names a key holding a newer plan as the one to write', () => {
    for (const key of [PLAN_STORAGE_KEY, ...OLDER_PLAN_KEYS]) {
      expect(chooseStoredPlan(stored({ [key]: newer })).writeKey).not.toBe(key)
    }
  })
})
