// The page inside the desktop program, for component and composable tests: the bridge object
// present, and the shared audio-library state emptied again afterwards.
import { useAudioPack } from '~/composables/useAudioPack'

export function enterDesktopHost() {
  window.__ORVELA_HOST__ = {} as NonNullable<Window['__ORVELA_HOST__']>
}

export function leaveDesktopHost() {
  delete window.__ORVELA_HOST__
  const pack = useAudioPack()
  pack.status.value = null
  pack.progress.value = null
  pack.busy.value = false
  pack.errorMessage.value = null
}
