// The rendition the user last chose, remembered across runs. It is read from storage once per
// page load so that a choice made on one page is not undone when the next page asks for it.
import { useState } from '#imports'
import { isRendition, type Rendition } from '~/utils/catalogue'
import { readStored, writeStored } from '~/utils/storage'

// Kept under the key earlier versions wrote ("modo"), so an existing choice survives upgrades.
const STORAGE_KEY = 'orvela-modo'

export function usePreferredRendition() {
  const preferred = useState<Rendition>('preferred-rendition', () => 'cantado')
  const restored = useState<boolean>('preferred-rendition-restored', () => false)

  if (import.meta.client && !restored.value) {
    restored.value = true
    const stored = readStored(STORAGE_KEY)
    if (isRendition(stored)) preferred.value = stored
  }

  function setPreferred(rendition: Rendition) {
    preferred.value = rendition
    writeStored(STORAGE_KEY, rendition)
  }

  return { preferred, setPreferred }
}
