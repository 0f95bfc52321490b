// Keys typed anywhere on the page, for as long as the component is mounted.
import { onBeforeUnmount, onMounted } from 'vue'

export function useDocumentKeys(onKeydown: (event: KeyboardEvent) => void) {
  onMounted(() => document.addEventListener('keydown', onKeydown))
  onBeforeUnmount(() => document.removeEventListener('keydown', onKeydown))
}
