// How long the audio element's clock has stood still while the track should play. Checked on a
// timer of its own, because the frame loop stops whenever the element reports it is waiting.
//
//   const { stillForMs } = useStillClock(audio, shouldPlay)
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'

const CHECK_MS = 150

export function useStillClock(audio: Readonly<Ref<HTMLAudioElement | null>>, shouldPlay: Readonly<Ref<boolean>>) {
  const stillForMs = ref(0)
  let lastTime = Number.NaN
  let lastMoved = 0
  let timer: ReturnType<typeof setInterval> | undefined

  function check() {
    const now = performance.now()
    const time = audio.value?.currentTime ?? Number.NaN
    if (time !== lastTime) {
      lastTime = time
      lastMoved = now
    }
    stillForMs.value = now - lastMoved
  }

  function stop() {
    clearInterval(timer)
    timer = undefined
  }

  watch(shouldPlay, (on) => {
    stop()
    stillForMs.value = 0
    if (!on) return
    lastTime = audio.value?.currentTime ?? Number.NaN
    lastMoved = performance.now()
    timer = setInterval(check, CHECK_MS)
  }, { immediate: true })

  onBeforeUnmount(stop)

  return { stillForMs }
}
