// Inside the desktop host the library status is read once before the UI starts, so the
// list page's audio panel and the player know at once whether local tracks exist.
import { useAudioPack } from '~/composables/useAudioPack'
import { isDesktopHost } from '~/utils/host'

export default defineNuxtPlugin({
  name: 'audioPackStartup',
  async setup() {
    if (!isDesktopHost()) return
    await useAudioPack().refreshAudioStatus()
  },
})
