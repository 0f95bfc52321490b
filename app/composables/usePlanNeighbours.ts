// An item's place in today's plan, whatever its kind: "3 de 5", the previous and the next item
// (their buttons, the keys P and N and a control phone's presses), opened in place of this page.
import { computed, onBeforeUnmount, onMounted } from 'vue'
import { useRouter } from '#imports'
import type { ItemRef } from '~/utils/presentationItem'
import type { PlanEntry } from '~/utils/servicePlan'
import { overlayOpen, typingInField } from '~/utils/keyTarget'
import { useCompanionPresses } from './useCompanionPresses'
import { itemPath } from './usePlanItems'
import { useServicePlan } from './useServicePlan'

/** The plan's keys on an item's page, as the help overlay lists them. */
export const PLAN_KEYS: readonly { key: string, label: string, which: 'previous' | 'next' }[] = [
  { key: 'P', label: 'Himno anterior del orden del culto', which: 'previous' },
  { key: 'N', label: 'Siguiente himno del orden del culto', which: 'next' },
]

/**
 * `consoleLive`: the console's live player, whose page is not on screen: the console walks its
 * preview through the plan with these keys instead.
 */
export function usePlanNeighbours(item: () => ItemRef, { consoleLive = false }: { consoleLive?: boolean } = {}) {
  const servicePlan = useServicePlan()
  const router = useRouter()

  const position = computed(() => servicePlan.position(item()))
  const positionLabel = computed(() => (position.value ? `${position.value.index + 1} de ${position.value.total}` : ''))

  function open(target: PlanEntry | null | undefined) {
    if (!target) return
    // Replacing keeps "Volver" pointing at the list, however many items were shown.
    void router.replace(itemPath(target.item))
  }
  const openPrevious = () => open(position.value?.previous)
  const openNext = () => open(position.value?.next)

  function onKeydown(event: KeyboardEvent) {
    if (event.defaultPrevented || event.isComposing || event.ctrlKey || event.altKey || event.metaKey) return
    const which = PLAN_KEYS.find(k => k.key === event.key.toUpperCase())?.which
    if (!which || !position.value || consoleLive || typingInField(event.target) || overlayOpen()) return
    event.preventDefault()
    if (which === 'previous') openPrevious()
    else openNext()
  }
  useCompanionPresses({ nextItem: openNext, previousItem: openPrevious })
  onMounted(() => window.addEventListener('keydown', onKeydown))
  onBeforeUnmount(() => window.removeEventListener('keydown', onKeydown))

  return { position, positionLabel, openPrevious, openNext }
}

export type PlanNeighbours = ReturnType<typeof usePlanNeighbours>
