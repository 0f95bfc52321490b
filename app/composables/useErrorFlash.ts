// A short error signal (a shake) that starts over on every failed attempt.
import { nextTick, onBeforeUnmount, ref } from 'vue'

export function useErrorFlash(durationMs: number) {
  const on = ref(false)
  let timer: ReturnType<typeof setTimeout> | undefined
  let frame = 0

  function stop() {
    clearTimeout(timer)
    cancelAnimationFrame(frame)
  }

  // Off first, on again two frames later, so the animation restarts.
  function flash() {
    stop()
    on.value = false
    nextTick(() => {
      frame = requestAnimationFrame(() => {
        frame = requestAnimationFrame(() => {
          on.value = true
          timer = setTimeout(() => { on.value = false }, durationMs)
        })
      })
    })
  }

  onBeforeUnmount(stop)
  return { on, flash }
}
