// How the plan finds the items it names: for each kind, the program's own record of an item by
// its reference and the page that opens it. Hymns come from the catalogue once it has loaded;
// another kind registers its own (from a plugin) with registerPlanKind. A lookup reads reactive
// state, so that what depends on it follows when its records arrive.
import { useNuxtData } from '#imports'
import type { HymnCatalogue } from '~/utils/catalogue'
import { hymnIdOf } from '~/utils/hymnItem'
import type { ItemKind, ItemRef } from '~/utils/presentationItem'
import type { PlanLookup } from '~/utils/servicePlan'
import { HYMN_LIST_PATH, hymnPath } from '~/utils/routes'

interface PlanKind {
  /** The item's name: null when the program has no such item, undefined while it cannot tell. */
  lookup: PlanLookup
  /** The address of the page that opens the item. */
  path: (ref: ItemRef) => string
}

const kinds = new Map<ItemKind, PlanKind>()

/** @public For the kinds that plug in after hymns. */
export function registerPlanKind(kind: Exclude<ItemKind, 'hymn'>, plug: PlanKind) {
  kinds.set(kind, plug)
}

/** The page of a planned item; the list when its kind is not known here. */
export function itemPath(ref: ItemRef): string {
  if (ref.kind === 'hymn') return hymnPath(ref.id)
  return kinds.get(ref.kind)?.path(ref) ?? HYMN_LIST_PATH
}

export function usePlanItems() {
  const catalogue = useNuxtData<HymnCatalogue>('himnos-data')

  const lookup: PlanLookup = (ref: ItemRef) => {
    if (ref.kind !== 'hymn') return kinds.get(ref.kind)?.lookup(ref)
    const hymns = catalogue.data.value?.hymns
    if (!Array.isArray(hymns) || hymns.length === 0) return undefined
    const id = hymnIdOf(ref)
    const hymn = id === null ? undefined : hymns.find(h => h.id === id)
    return hymn ? { label: String(hymn.number), title: hymn.title } : null
  }
  return { lookup }
}
