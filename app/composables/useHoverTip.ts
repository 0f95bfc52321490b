// A tooltip that is built the first time the pointer or the keyboard focus reaches its control: a
// row of controls would otherwise build each tooltip (about a dozen components apiece) before the
// page first shows.
import { onBeforeUnmount, ref } from 'vue'

// The kit's own tooltips wait as long before opening under the pointer.
const OPEN_DELAY_MS = 700

export function useHoverTip() {
  /** Whether the tooltip has been built; it stays once built. */
  const armed = ref(false)
  const open = ref(false)
  let timer: ReturnType<typeof setTimeout> | undefined

  function pointerEnter(event: PointerEvent) {
    if (event.pointerType === 'touch') return
    armed.value = true
    clearTimeout(timer)
    timer = setTimeout(() => { open.value = true }, OPEN_DELAY_MS)
  }
  function focus(event: FocusEvent) {
    armed.value = true
    if ((event.target as Element | null)?.matches(':focus-visible')) open.value = true
  }
  function hide() {
    clearTimeout(timer)
    open.value = false
  }
  onBeforeUnmount(() => clearTimeout(timer))
  return { armed, open, pointerEnter, focus, hide }
}
