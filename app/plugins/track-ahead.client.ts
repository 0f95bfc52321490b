// Sound at once: opening the hymn whose track the list read ahead starts that track as the
// navigation starts, before the hymn page is fetched and drawn; the page's player then takes the
// playing element over. Leaving the list for any other page drops what was read ahead. On the
// list the media stack is started up once, ahead of the first hymn.
import { playAhead, stopAhead, warmUpPlayer } from '~/composables/useHymnAudio'
import { usePagePlay } from '~/composables/usePagePlay'
import { isDesktopHost } from '~/utils/host'
import { HYMN_LIST_PATH } from '~/utils/routes'

export default defineNuxtPlugin((nuxtApp) => {
  if (!isDesktopHost()) return
  const router = useRouter()
  let started = false
  router.beforeEach((to, from) => {
    started = false
    if (to.path === from.path) return
    // The track starts only if it is the one the hymn page plays, and only if that page sounds.
    nuxtApp.runWithContext(() => {
      started = playAhead(to.path, usePagePlay().playOf)
    })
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
