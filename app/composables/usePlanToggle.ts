// A hymn in today's plan or not, as one switch: turning it on adds the hymn with the rendition
// chosen right now (the sung one where the hymn has no a cappella track).
import { computed } from 'vue'
import { usePreferredRendition } from '~/composables/usePreferredRendition'
import { useServicePlan } from '~/composables/useServicePlan'
import { playedRendition } from '~/utils/trackSource'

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
      // A hymn whose records do not say is taken to have its a cappella track.
      servicePlan.add(h, playedRendition(preferred.value, h.hasAcapella !== false))
    },
  })
  const label = computed(() => (planned.value ? 'Quitar del culto' : 'Añadir al culto'))
  return { planned, label }
}
