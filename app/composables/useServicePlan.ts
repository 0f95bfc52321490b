// Today's service plan, shared by the list page, the hymn page and the print page, kept in
// local storage under "orvela-culto-v1" (format: app/utils/servicePlan.ts). A stored value
// that cannot be read gives an empty plan and a notice; nothing here ever throws at the page.
import { computed } from 'vue'
import { useState } from '#imports'
import type { Rendition } from '~/utils/catalogue'
import {
  PLAN_STORAGE_KEY, addHymn, chooseRendition, chooseVerses, emptyPlan, indexOfHymn, insertEntry, moveEntry, parsePlan,
  planPosition, removeHymn, serializePlan, type PlanHymn, type ServicePlan, type VerseChoice,
} from '~/utils/servicePlan'
import { readStored, writeStored } from '~/utils/storage'

const PLAN_DAMAGED_NOTICE = 'El orden del culto guardado no se pudo leer y se empezó uno vacío.'

function store(plan: ServicePlan) {
  writeStored(PLAN_STORAGE_KEY, serializePlan(plan))
}

export function useServicePlan() {
  const plan = useState<ServicePlan>('service-plan', emptyPlan)
  const loaded = useState<boolean>('service-plan-loaded', () => false)
  const notice = useState<string | null>('service-plan-notice', () => null)

  if (import.meta.client && !loaded.value) {
    loaded.value = true
    const read = parsePlan(readStored(PLAN_STORAGE_KEY))
    if (read.ok) {
      plan.value = read.plan
    }
    else if (read.reason !== 'empty') {
      notice.value = PLAN_DAMAGED_NOTICE
      store(emptyPlan())
    }
    // Another window of the program (the projection) follows changes made here.
    window.addEventListener('storage', (event) => {
      if (event.key !== PLAN_STORAGE_KEY) return
      const next = parsePlan(event.newValue)
      plan.value = next.ok ? next.plan : emptyPlan()
    })
  }

  function commit(next: ServicePlan) {
    if (next === plan.value) return
    plan.value = next
    store(next)
  }

  const entries = computed(() => plan.value.entries)

  return {
    plan,
    entries,
    notice,
    dismissNotice: () => { notice.value = null },
    isPlanned: (id: number) => indexOfHymn(plan.value, id) >= 0,
    position: (id: number) => planPosition(plan.value, id),
    entryOf: (id: number) => plan.value.entries.find(e => e.id === id) ?? null,
    add: (hymn: PlanHymn, rendition: Rendition) => commit(addHymn(plan.value, hymn, rendition)),
    move: (from: number, to: number) => commit(moveEntry(plan.value, from, to)),
    setVerses: (id: number, choice: VerseChoice) => commit(chooseVerses(plan.value, id, choice)),
    setRendition: (id: number, rendition: Rendition) => commit(chooseRendition(plan.value, id, rendition)),
    /** Removes one hymn; the returned function puts it back in its place. */
    remove(id: number): () => void {
      const at = indexOfHymn(plan.value, id)
      if (at < 0) return () => {}
      const entry = plan.value.entries[at]!
      commit(removeHymn(plan.value, id))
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
    /** Replaces the plan with one read from a file; false when the text is not a plan. */
    replaceFrom(text: string): boolean {
      const read = parsePlan(text)
      if (!read.ok) return false
      commit(read.plan)
      return true
    },
    exportText: () => serializePlan(plan.value),
  }
}
