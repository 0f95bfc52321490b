// The preferred rendition, remembered across runs under "orvela-modo". It is read
// from storage once per page load so that a choice made on one page is not undone
// when the next page calls the service.
import { computed } from 'vue'
import { useState } from '#imports'
import { isRendition, type Rendition } from '~/utils/catalogue'

const STORAGE_KEY = 'orvela-modo'

function readStoredMode(): string | null {
  try {
    return window.localStorage.getItem(STORAGE_KEY)
  }
  catch {
    return null
  }
}

export function usePlaybackMode() {
  const mode = useState<Rendition>('hymn-mode', () => 'cantado')
  const restored = useState<boolean>('hymn-mode-restored', () => false)

  if (import.meta.client && !restored.value) {
    restored.value = true
    const stored = readStoredMode()
    if (isRendition(stored)) mode.value = stored
  }

  function setMode(rendition: Rendition) {
    mode.value = rendition
    try {
      window.localStorage.setItem(STORAGE_KEY, rendition)
    }
    catch {
      // Storage full or disabled: the choice still holds for this page load.
    }
  }

  return {
    mode,
    isCantado: computed(() => mode.value === 'cantado'),
    isInstrumental: computed(() => mode.value === 'instrumental'),
    isAcapella: computed(() => mode.value === 'acapella'),
    setMode,
  }
}
