// Today's service plan, shared by the list page, the hymn page and the print page, kept in local
// storage (format and keys: app/utils/servicePlan.ts). A stored plan that cannot be read gives an
// empty plan and a notice, one of a newer program is kept as it is; entries the program holds no
// item for are dropped with a notice naming them. Nothing here ever throws at the page.
import { computed, watch } from 'vue'
import { useState } from '#imports'
import type { Rendition } from '~/utils/catalogue'
import { hymnRef } from '~/utils/hymnItem'
import { itemKey, type ItemRef } from '~/utils/presentationItem'
import {
  addItem, checkPlan, chooseRendition, chooseStoredPlan, chooseVerses, droppedNotice, emptyPlan, indexOfItem, insertEntry,
  moveEntry, parsePlan, planPosition, removeItem, serializePlan, type PlanEntry, type PlanItem, type ServicePlan,
  type VerseChoice,
} from '~/utils/servicePlan'
import { readStored, writeStored } from '~/utils/storage'
import { usePlanItems } from './usePlanItems'

const NOTICES = {
  damaged: 'El orden del culto guardado no se pudo leer y se empezó uno vacío.',
  newer: 'El orden del culto guardado es de una versión más nueva del programa y esta versión no puede leerlo: se conserva tal cual y se empezó uno nuevo aparte.',
}

/** A hymn by its number, or any item by its reference. */
type Target = ItemRef | number
const refOf = (target: Target): ItemRef => (typeof target === 'number' ? hymnRef(target) : target)

export function useServicePlan() {
  const plan = useState<ServicePlan>('service-plan', emptyPlan)
  const loaded = useState<boolean>('service-plan-loaded', () => false)
  const notice = useState<string | null>('service-plan-notice', () => null)
  const writeKey = useState<string>('service-plan-key', () => '')
  // A plan read from storage or a file is checked against the program's items once they are here.
  const unchecked = useState<boolean>('service-plan-unchecked', () => true)
  // What removing an item left behind: adding it again brings back its choices.
  const removed = useState<Record<string, PlanEntry>>('service-plan-removed', () => ({}))
  const { lookup } = usePlanItems()

  function store(next: ServicePlan) {
    writeStored(writeKey.value, serializePlan(next))
  }

  if (import.meta.client && !loaded.value) {
    loaded.value = true
    const start = chooseStoredPlan(readStored)
    writeKey.value = start.writeKey
    plan.value = start.plan
    if (start.problem) notice.value = NOTICES[start.problem]
    if (start.writeNow) store(start.plan)
    // Another window of the program (the projection) follows changes made here.
    window.addEventListener('storage', (event) => {
      if (event.key !== writeKey.value) return
      const next = parsePlan(event.newValue)
      plan.value = next.ok ? next.plan : emptyPlan()
    })
  }

  function commit(next: ServicePlan) {
    if (next === plan.value) return
    plan.value = next
    store(next)
  }

  if (import.meta.client) {
    watch(() => unchecked.value && checkPlan(plan.value, lookup), (checked) => {
      if (!checked || checked.pending) return
      unchecked.value = false
      if (checked.dropped.length > 0) notice.value = droppedNotice(checked.dropped)
      commit(checked.plan)
    }, { immediate: true })
  }

  const entries = computed(() => plan.value.entries)

  function remember(entry: PlanEntry) {
    removed.value = { ...removed.value, [itemKey(entry.item)]: entry }
  }

  return {
    plan,
    entries,
    notice,
    dismissNotice: () => { notice.value = null },
    isPlanned: (target: Target) => indexOfItem(plan.value, refOf(target)) >= 0,
    position: (target: Target) => planPosition(plan.value, refOf(target)),
    entryOf: (target: Target) => plan.value.entries[indexOfItem(plan.value, refOf(target))] ?? null,
    /** Adds an item at the end; one removed earlier comes back with the choices it had. */
    add: (item: PlanItem, rendition: Rendition) => {
      const before = removed.value[itemKey(item.ref)]
      commit(addItem(plan.value, item, before?.rendition ?? rendition, before))
    },
    move: (from: number, to: number) => commit(moveEntry(plan.value, from, to)),
    setVerses: (target: Target, choice: VerseChoice) => commit(chooseVerses(plan.value, refOf(target), choice)),
    setRendition: (target: Target, rendition: Rendition) => commit(chooseRendition(plan.value, refOf(target), rendition)),
    /** Removes one item; the returned function puts it back in its place, with its choices. */
    remove(target: Target): () => void {
      const ref = refOf(target)
      const at = indexOfItem(plan.value, ref)
      if (at < 0) return () => {}
      const entry = plan.value.entries[at]!
      remember(entry)
      commit(removeItem(plan.value, ref))
      return () => commit(insertEntry(plan.value, entry, at))
    },
    /** Empties the plan; the returned function brings back what was there, if nothing was added since. */
    clear(): () => void {
      const before = plan.value
      commit(emptyPlan())
      return () => {
        if (plan.value.entries.length === 0) commit(before)
      }
    },
    /** Replaces the plan with one read from a file; the reason when the text is not a plan this version reads. */
    replaceFrom(text: string): true | 'damaged' | 'unknown-version' | 'empty' {
      const read = parsePlan(text)
      if (!read.ok) return read.reason
      commit(read.plan)
      unchecked.value = true
      return true
    },
    exportText: () => serializePlan(plan.value),
  }
}
