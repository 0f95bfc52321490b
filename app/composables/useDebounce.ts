// One pending call that each new request pushes back; dropped with the component.
import { onBeforeUnmount } from 'vue'

export function useDebounce(run: () => void, delayMs: number) {
  let timer: ReturnType<typeof setTimeout> | undefined
  const cancel = () => clearTimeout(timer)
  onBeforeUnmount(cancel)
  return {
    /** Runs `run` once `delayMs` have passed without another call. */
    schedule() {
      cancel()
      timer = setTimeout(run, delayMs)
    },
    cancel,
  }
}
