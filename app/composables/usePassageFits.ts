// Whether a passage's screen fits the wall, measured in the stage's own font once it has loaded:
// one measure for every passage player and the console's preview, so that they plan the same
// screens. Until then every screen fits (the character budget alone groups the verses).
import { shallowRef } from 'vue'
import { wallFits, type ScreenFits } from '~/utils/passageItem'
import { stageMeasure } from '~/utils/stageMeasure'

const ANY: ScreenFits = () => true
const fits = shallowRef<ScreenFits>(ANY)
let asked = false

export function usePassageFits() {
  if (!asked && typeof window !== 'undefined') {
    asked = true
    // After the frame that draws the page: a passage opens on its title card, which needs no plan.
    requestAnimationFrame(() => setTimeout(async () => {
      // The page may be gone by then (a test's window torn down, a page left at once).
      if (typeof document === 'undefined') return
      await document.fonts?.ready
      if (typeof document === 'undefined') return
      const measure = stageMeasure()
      if (measure) fits.value = wallFits(measure)
    }))
  }
  return fits
}
