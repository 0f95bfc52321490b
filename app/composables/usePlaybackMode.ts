// The preferred rendition, remembered across runs under "orvela-modo". It is read
// from storage once per page load so that a choice made on one page is not undone
// when the next page calls the service.
import { computed } from 'vue'
import { useState } from '#imports'
import { isRendition, type Rendition } from '~/utils/catalogue'
import { readStored, writeStored } from '~/utils/storage'

const STORAGE_KEY = 'orvela-modo'

export function usePlaybackMode() {
  const mode = useState<Rendition>('hymn-mode', () => 'cantado')
  const restored = useState<boolean>('hymn-mode-restored', () => false)

  if (import.meta.client && !restored.value) {
    restored.value = true
    const stored = readStored(STORAGE_KEY)
    if (isRendition(stored)) mode.value = stored
  }

  function setMode(rendition: Rendition) {
    mode.value = rendition
    writeStored(STORAGE_KEY, rendition)
  }

  return {
    mode,
    isCantado: computed(() => mode.value === 'cantado'),
    isInstrumental: computed(() => mode.value === 'instrumental'),
    isAcapella: computed(() => mode.value === 'acapella'),
    setMode,
  }
}
