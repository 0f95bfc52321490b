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
import { passageRef } from '~/utils/passageItem'

const HYMN_PAGE = new RegExp(`^${HYMN_LIST_PATH}/(\\d+)/?$`)
const SONG_PAGE = /^\/cantos\/canto\/?$/
const BIBLE_PAGE = /^\/biblia\/?$/

/** The Bibles a passage page's address names: "version", then "comparar". */
export function passageVersions(query: Record<string, unknown>): string[] {
  const text = (v: unknown) => (typeof v === 'string' ? v : '')
  const version = text(query.version)
  return version ? [version, ...(text(query.comparar) && text(query.comparar) !== version ? [text(query.comparar)] : [])] : []
}

/** The item whose page an address opens, or null for any other page. */
export function itemOfPage(path: string, query: Record<string, unknown>): ItemRef | null {
  const hymn = HYMN_PAGE.exec(path)
  if (hymn) return hymnRef(Number(hymn[1]))
  const id = query.id
  if (SONG_PAGE.test(path) && typeof id === 'string' && id !== '') return songRef(id)
  if (BIBLE_PAGE.test(path) && typeof query.pasaje === 'string' && query.pasaje !== '') return passageRef(query.pasaje, passageVersions(query))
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
