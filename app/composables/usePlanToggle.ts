// A hymn in today's plan or not, as one switch: turning it on adds the hymn with the rendition
// chosen right now (the sung one where the hymn has no a cappella track), or with the choices it
// had if it was taken out earlier; turning it off can be undone from the toast.
import { computed } from 'vue'
import { usePagePlay } from '~/composables/usePagePlay'
import { useServicePlan } from '~/composables/useServicePlan'
import { hymnPlayItem } from '~/utils/pagePlay'

export interface PlannableHymn { id: number, number: number, title: string, hasAcapella?: boolean }

export function usePlanToggle(hymn: () => PlannableHymn) {
  const servicePlan = useServicePlan()
  const { playOf } = usePagePlay()
  const toast = useToast()

  const planned = computed({
    get: () => servicePlan.isPlanned(hymn().id),
    set: (add: boolean) => {
      const h = hymn()
      if (!add) {
        const undo = servicePlan.remove(h.id)
        // Taken out by mistake, beside "Siguiente himno": a few seconds to put it back as it was.
        toast.add({
          title: `Se quitó el himno ${h.number} del culto`,
          duration: 8000,
          actions: [{ label: 'Deshacer', color: 'neutral', variant: 'outline', onClick: () => undo() }],
        })
        return
      }
      // What its page plays now; a hymn whose records do not say is taken to have its a cappella track.
      const item = hymnPlayItem({ id: h.id, hasAcapella: h.hasAcapella !== false })
      servicePlan.add({ ref: item.ref, label: String(h.number), title: h.title }, playOf(item).rendition ?? 'cantado')
    },
  })
  const label = computed(() => (planned.value ? 'Quitar del culto' : 'Añadir al culto'))
  return { planned, label }
}
