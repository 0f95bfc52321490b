// A long list shown a page at a time: the next page comes when the sentinel element below the
// list nears the viewport.
import { nextTick, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'

export function useInfiniteList(total: Readonly<Ref<number>>, pageSize: number) {
  const visibleCount = ref(pageSize)
  const sentinel = ref<HTMLElement | null>(null)
  /** The sentinel is on screen or near it (its spinner need not turn while out of sight). */
  const near = ref(false)
  let observer: IntersectionObserver | undefined

  function loadMore() {
    if (visibleCount.value < total.value) visibleCount.value = Math.min(visibleCount.value + pageSize, total.value)
  }

  // Observing afresh reports the current state, so a sentinel that is still in view after a
  // page (tall screens) asks for the next one instead of waiting for a scroll.
  async function recheck() {
    await nextTick()
    if (!observer || !sentinel.value) return
    observer.unobserve(sentinel.value)
    observer.observe(sentinel.value)
  }
  watch([visibleCount, total], recheck)

  onMounted(() => {
    observer = new IntersectionObserver((entries) => {
      near.value = entries.some(e => e.isIntersecting)
      if (near.value) loadMore()
    }, { rootMargin: '300px 0px' })
    if (sentinel.value) observer.observe(sentinel.value)
  })
  onBeforeUnmount(() => {
    observer?.disconnect()
    observer = undefined
  })

  return {
    visibleCount,
    sentinel,
    near,
    /** Back to the first page (a new search). */
    reset: () => { visibleCount.value = pageSize },
  }
}
