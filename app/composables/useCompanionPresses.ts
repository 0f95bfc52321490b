// Who carries out a control phone's press: the page that owns the action while it is mounted
// (the hymn page steps its parts, the plan opens the next item), the latest first.
import { getCurrentInstance, onBeforeUnmount, onMounted } from 'vue'
import type { CompanionAction } from '~/utils/companion'

export type PressHandlers = Partial<Record<CompanionAction, () => void>>

const owners: PressHandlers[] = []

/** While the calling component is mounted, presses of these actions are its own. */
export function useCompanionPresses(handlers: PressHandlers) {
  if (!getCurrentInstance()) return
  onMounted(() => owners.unshift(handlers))
  onBeforeUnmount(() => {
    const at = owners.indexOf(handlers)
    if (at >= 0) owners.splice(at, 1)
  })
}

/** The handler of the page that owns `action` now, if any. */
export function pressOwner(action: CompanionAction): (() => void) | undefined {
  return owners.find(h => h[action])?.[action]
}
