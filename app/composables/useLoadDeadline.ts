// A load that cannot succeed ends with a message: a track that should play and has not moved for
// LOAD_GIVE_UP_MS since it was given to the element or last moved (an unreachable server, a
// stream that never starts or stops for good) counts as failed, instead of "Cargando audio..."
// for ever. A seek in progress is waited for.
//
//   useLoadDeadline(audio, src, shouldPlay, onSourceError)
import { onBeforeUnmount, watch, type Ref } from 'vue'
import { LOAD_GIVE_UP_MS } from '~/utils/playback'

const CHECK_MS = 500

export function useLoadDeadline(
  audio: Readonly<Ref<HTMLAudioElement | null>>,
  src: Readonly<Ref<string>>,
  shouldPlay: Readonly<Ref<boolean>>,
  giveUp: () => void,
) {
  let timer: ReturnType<typeof setInterval> | undefined
  let lastTime = Number.NaN
  let since = 0

  function check() {
    const el = audio.value
    if (!el) return
    const now = performance.now()
    if (el.currentTime !== lastTime || el.seeking) {
      lastTime = el.currentTime
      since = now
      return
    }
    if (now - since < LOAD_GIVE_UP_MS) return
    since = now
    giveUp()
  }

  watch([src, shouldPlay], ([url, on]) => {
    clearInterval(timer)
    timer = undefined
    if (!url || !on) return
    lastTime = audio.value?.currentTime ?? Number.NaN
    since = performance.now()
    timer = setInterval(check, CHECK_MS)
  }, { immediate: true })

  onBeforeUnmount(() => clearInterval(timer))
}
