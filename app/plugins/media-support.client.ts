// Inside the desktop host the machine's sound is asked for at start, so that the first hymn opened
// already knows whether its track can sound. The projection window plays nothing.
import { PROJECTION_PATH } from '~/composables/useProjectionLink'
import { isDesktopHost } from '~/utils/host'

export default defineNuxtPlugin({
  name: 'mediaSupport',
  async setup() {
    if (!isDesktopHost() || window.location.pathname.startsWith(PROJECTION_PATH)) return
    const { useMediaSupport } = await import('~/composables/useMediaSupport')
    useMediaSupport()
  },
})
