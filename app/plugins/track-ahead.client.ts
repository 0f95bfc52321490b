// Sound at once: opening the hymn whose track the list read ahead starts that track as the
// navigation starts, before the hymn page is fetched and drawn; the page's player then takes the
// playing element over. Leaving the list for any other page drops what was read ahead. On the
// list the media stack is started up once, ahead of the first hymn.
import { playAhead, stopAhead, untilSounding, warmUpPlayer } from '~/composables/useHymnAudio'
import { usePagePlay } from '~/composables/usePagePlay'
import { isDesktopHost } from '~/utils/host'
import { HYMN_LIST_PATH } from '~/utils/routes'

// How long the hymn page waits at most for its track to sound before it is drawn.
const SOUND_WAIT_MS = 150

export default defineNuxtPlugin((nuxtApp) => {
  if (!isDesktopHost()) return
  const router = useRouter()
  let started = false
  router.beforeEach(async (to, from) => {
    started = false
    if (to.path === from.path) return
    // The track starts only if it is the one the hymn page plays, and only if that page sounds.
    nuxtApp.runWithContext(() => {
      started = playAhead(to.path, usePagePlay().playOf)
    })
    // The page is drawn once the track sounds: its drawing holds the main thread, where WebKit
    // hands the element the end of its seek back to the start.
    if (started) await untilSounding(SOUND_WAIT_MS)
  })
  router.afterEach((_to, _from, failure) => {
    if (failure && started) stopAhead()
    started = false
  })
  // Once the list has settled, the media stack is started up for the first hymn.
  let warmed = false
  nuxtApp.hook('app:suspense:resolve', () => {
    if (warmed || window.location.pathname.replace(/\/+$/, '') !== HYMN_LIST_PATH) return
    warmed = true
    const later = () => warmUpPlayer()
    if ('requestIdleCallback' in window) requestIdleCallback(later, { timeout: 2000 })
    else setTimeout(later, 200)
  })
})
