// A tooltip that is built the first time the pointer or the keyboard focus reaches its control: a
// row of controls would otherwise build each tooltip (about a dozen components apiece) before the
// page first shows.
import { onBeforeUnmount, ref } from 'vue'

// The kit's own tooltips wait as long before opening under the pointer.
const OPEN_DELAY_MS = 700

/**
 * `reached` runs whenever the pointer or the focus comes, before anything else. `listeners` go on
 * the control, or on an element that holds it.
 */
export function useHoverTip(reached?: () => void) {
  /** Whether the tooltip has been built; it stays once built. */
  const armed = ref(false)
  const open = ref(false)
  let timer: ReturnType<typeof setTimeout> | undefined

  function pointerEnter(event: PointerEvent) {
    if (event.pointerType === 'touch') return
    reached?.()
    armed.value = true
    clearTimeout(timer)
    timer = setTimeout(() => { open.value = true }, OPEN_DELAY_MS)
  }
  function focus(event: FocusEvent) {
    reached?.()
    armed.value = true
    if ((event.target as Element | null)?.matches(':focus-visible')) open.value = true
  }
  function hide() {
    clearTimeout(timer)
    open.value = false
  }
  onBeforeUnmount(() => clearTimeout(timer))
  const listeners = { pointerenter: pointerEnter, pointerleave: hide, pointerdown: hide, focusin: focus, focusout: hide }
  return { armed, open, listeners }
}
