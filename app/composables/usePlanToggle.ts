// A hymn in today's plan or not, as one switch: turning it on adds the hymn with the rendition
// chosen right now (the sung one where the hymn has no a cappella track).
import { computed } from 'vue'
import { usePreferredRendition } from '~/composables/usePreferredRendition'
import { useServicePlan } from '~/composables/useServicePlan'
import type { Rendition } from '~/utils/catalogue'

export interface PlannableHymn { id: number, number: number, title: string, hasAcapella?: boolean }

export function usePlanToggle(hymn: () => PlannableHymn) {
  const servicePlan = useServicePlan()
  const { preferred } = usePreferredRendition()

  const planned = computed({
    get: () => servicePlan.entries.value.some(e => e.id === hymn().id),
    set: (add: boolean) => {
      const h = hymn()
      if (!add) {
        servicePlan.remove(h.id)
        return
      }
      const rendition: Rendition = preferred.value === 'acapella' && h.hasAcapella === false ? 'cantado' : preferred.value
      servicePlan.add(h, rendition)
    },
  })
  const label = computed(() => (planned.value ? 'Quitar del culto' : 'Añadir al culto'))
  return { planned, label }
}
