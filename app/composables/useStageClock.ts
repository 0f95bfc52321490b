// The clock the stage draws: the element's time read every animation frame while the track plays,
// following the element's own coarse clock otherwise, and held at a position carried over to the
// next track while that one loads.
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'
import { followClock, type ElementState } from '~/utils/audioElement'

export function useStageClock(audio: Readonly<Ref<HTMLAudioElement | null>>, state: ElementState, options: {
  /** The position the next track resumes from, while one is carried over. */
  carried: () => number | null
}) {
  const displayTime = ref(0)

  let frame = 0
  function tick() {
    if (audio.value) displayTime.value = audio.value.currentTime
    frame = requestAnimationFrame(tick)
  }
  function start() {
    if (!frame) frame = requestAnimationFrame(tick)
  }
  function stop() {
    if (frame) cancelAnimationFrame(frame)
    frame = 0
  }

  watch(() => state.currentTime, (t) => {
    // While another track loads, the stage stays at the position it will resume from.
    if (options.carried() !== null) return
    displayTime.value = followClock(displayTime.value, t, state.playing)
  })

  watch(() => state.playing, (now) => {
    const el = audio.value
    if (now) {
      if (el) displayTime.value = el.currentTime
      start()
    }
    else {
      stop()
      if (el) displayTime.value = options.carried() ?? el.currentTime
    }
  })

  onBeforeUnmount(stop)

  return { displayTime, stop }
}
