// Inside the desktop host the library status is read once before the UI starts, so the
// list page's audio panel and the player know at once whether local tracks exist. The projection
// window plays nothing and may call no host command. The web site never loads the audio-pack code.
import { PROJECTION_PATH } from '~/composables/useProjectionLink'
import { isDesktopHost } from '~/utils/host'

export default defineNuxtPlugin({
  name: 'audioPackStartup',
  async setup() {
    if (!isDesktopHost() || window.location.pathname.startsWith(PROJECTION_PATH)) return
    const { useAudioPack } = await import('~/composables/useAudioPack')
    await useAudioPack().refreshAudioStatus()
  },
})
