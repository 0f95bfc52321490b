// Keys typed anywhere on the page, for as long as the component is mounted.
import { onBeforeUnmount, onMounted } from 'vue'
import { takeEarlyKeys } from '~/utils/earlyKeys'

/** With `early`, keys pressed before the page ran (kept by the page's inline script) come first. */
export function useDocumentKeys(onKeydown: (event: KeyboardEvent) => void, options: { early?: boolean } = {}) {
  onMounted(() => {
    if (options.early) for (const event of takeEarlyKeys()) onKeydown(event)
    document.addEventListener('keydown', onKeydown)
  })
  onBeforeUnmount(() => document.removeEventListener('keydown', onKeydown))
}
