// Sound at once: opening the hymn whose track the list read ahead starts that track as the
// navigation starts, before the hymn page is fetched and drawn; the page's player then takes the
// playing element over. Leaving the list for any other page drops what was read ahead. On the
// list the media stack is started up once, ahead of the first hymn.
import { playAhead, stopAhead, warmUpPlayer } from '~/composables/useHymnAudio'
import { isDesktopHost } from '~/utils/host'

export default defineNuxtPlugin((nuxtApp) => {
  if (!isDesktopHost()) return
  const router = useRouter()
  let started = false
  router.beforeEach((to, from) => {
    started = false
    if (to.path === from.path) return
    nuxtApp.runWithContext(() => {
      const { lyricsOnly } = useStageSettings()
      const { preferred } = usePreferredRendition()
      const { entryOf } = useServicePlan()
      // What the hymn page asks for: the plan's rendition for a planned hymn, else the user's;
      // nothing in lyrics-only mode, where the page keeps the track silent.
      started = playAhead(to.path, id => (lyricsOnly.value ? null : entryOf(id)?.rendition ?? preferred.value))
    })
  })
  router.afterEach((_to, _from, failure) => {
    if (failure && started) stopAhead()
    started = false
  })
  // Once the list has settled, the media stack is started up for the first hymn.
  let warmed = false
  nuxtApp.hook('app:suspense:resolve', () => {
    if (warmed || window.location.pathname.replace(/\/+$/, '') !== '/online') return
    warmed = true
    const later = () => warmUpPlayer()
    if ('requestIdleCallback' in window) requestIdleCallback(later, { timeout: 2000 })
    else setTimeout(later, 200)
  })
})
