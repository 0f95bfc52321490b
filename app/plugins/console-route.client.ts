// On the console an opened item goes into the preview instead of taking the window (and the wall):
// every way of opening one (the search, a card, the keypad, the plan, the recent hymns) is a
// navigation to its page, so the navigation is where the console takes it. Registered before the
// hook that starts a track read ahead, which then never sees it.
import { PROJECTION_PATH } from '~/composables/useProjectionLink'
import { useLiveSession } from '~/composables/useLiveSession'
import { hymnRef } from '~/utils/hymnItem'
import type { ItemRef } from '~/utils/presentationItem'
import { HYMN_LIST_PATH } from '~/utils/routes'
import { songRef } from '~/utils/songItem'

const HYMN_PAGE = new RegExp(`^${HYMN_LIST_PATH}/(\\d+)/?$`)
const SONG_PAGE = /^\/cantos\/canto\/?$/

/** The item whose page an address opens, or null for any other page. */
export function itemOfPage(path: string, query: Record<string, unknown>): ItemRef | null {
  const hymn = HYMN_PAGE.exec(path)
  if (hymn) return hymnRef(Number(hymn[1]))
  const id = query.id
  if (SONG_PAGE.test(path) && typeof id === 'string' && id !== '') return songRef(id)
  return null
}

export default defineNuxtPlugin(() => {
  if (window.location.pathname.startsWith(PROJECTION_PATH)) return
  const router = useRouter()
  const session = useLiveSession()
  router.beforeEach((to) => {
    if (!session.consoleOn.value) return
    const ref = itemOfPage(to.path, to.query)
    if (!ref) return
    session.openInPreview(ref)
    return false
  })
})
