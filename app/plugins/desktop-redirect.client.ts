// The desktop program starts on the hymn list: the landing page is for the web site.
// Replacing the entry keeps "back" from leading to "/" and straight back here.
import { isDesktopHost } from '~/utils/host'

export default defineNuxtPlugin(() => {
  if (!isDesktopHost()) return
  addRouteMiddleware('desktop-redirect', (to) => {
    if (to.path === '/') return navigateTo('/online', { replace: true })
  }, { global: true })
})
