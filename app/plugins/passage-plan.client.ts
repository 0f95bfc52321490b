// Bible passages in the service plan: a planned passage is named by its reference, which says
// all the plan shows of it (the versions are read again when it is opened).
import { registerPlanKind } from '~/composables/usePlanItems'
import { parseOsis, passageLabel } from '~/utils/passage'
import { passageOfRef, passagePath } from '~/utils/passageItem'

/** What the plan shows before a passage's reference. */
const PASSAGE_BADGE = 'Biblia'

export default defineNuxtPlugin({
  name: 'passagePlan',
  setup() {
    registerPlanKind('passage', {
      lookup: (ref) => {
        const passage = passageOfRef(ref)
        const parts = passage ? parseOsis(passage.osis) : null
        return parts ? { label: PASSAGE_BADGE, title: passageLabel(parts) } : null
      },
      path: (ref) => {
        const passage = passageOfRef(ref)
        return passage ? passagePath(passage.osis, passage.versions) : '/biblia'
      },
    })
  },
})
