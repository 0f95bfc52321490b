// The operator's window listens for the network companion from the start: a phone asking to
// connect is shown on whatever page is open. The projection window has no bridge and no part in it.
import { useCompanion } from '~/composables/useCompanion'
import { PROJECTION_PATH } from '~/composables/useProjectionLink'
import { isDesktopHost } from '~/utils/host'

export default defineNuxtPlugin({
  name: 'companion',
  setup(nuxtApp) {
    if (!isDesktopHost() || window.location.pathname.startsWith(PROJECTION_PATH)) return
    nuxtApp.hook('app:mounted', () => {
      void nuxtApp.runWithContext(() => useCompanion().start()).catch((e: unknown) => console.warn('[companion]', e))
    })
  },
})
