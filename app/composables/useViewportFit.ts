// The height a sticky box may take so that it ends inside the window: from where it stands now
// (lower while the content above it is on screen, at its sticky top once scrolled) to the
// window's bottom edge, less a margin. Followed on scroll, resize and changes of the page above
// it (a panel that appears once the page has loaded).
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

export function useViewportFit(box: Ref<HTMLElement | null>, { margin = 8, max = Number.POSITIVE_INFINITY } = {}) {
  const height = ref<number | null>(null)
  let frame = 0
  function measure() {
    frame = 0
    const el = box.value
    if (!el) return
    height.value = Math.min(max, Math.max(0, window.innerHeight - Math.max(el.getBoundingClientRect().top, 0) - margin))
  }
  const schedule = () => {
    if (!frame) frame = requestAnimationFrame(measure)
  }
  let page: ResizeObserver | undefined
  onMounted(() => {
    window.addEventListener('scroll', schedule, { passive: true })
    window.addEventListener('resize', schedule)
    page = new ResizeObserver(schedule)
    page.observe(document.body)
    measure()
  })
  onBeforeUnmount(() => {
    window.removeEventListener('scroll', schedule)
    window.removeEventListener('resize', schedule)
    page?.disconnect()
    cancelAnimationFrame(frame)
  })
  return { height }
}
