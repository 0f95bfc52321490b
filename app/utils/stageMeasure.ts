// Widths in the stage's own type, for what plans screens before the stage draws them: a probe
// with the lyric display's class gives its font, a canvas measures in it.
import type { Measure } from './lineFit'

/** Width at 1 px of a text in the stage's font, or null where no canvas can measure. */
export function stageMeasure(): Measure | null {
  const probe = document.createElement('div')
  probe.className = 'lyric-display'
  probe.style.cssText = 'position:absolute;visibility:hidden;pointer-events:none'
  document.body.append(probe)
  const style = getComputedStyle(probe)
  const font = `${style.fontStyle} ${style.fontWeight} 100px ${style.fontFamily}`
  probe.remove()
  const ctx = document.createElement('canvas').getContext('2d')
  if (!ctx) return null
  ctx.font = font
  if (!(ctx.measureText('Aa').width > 0)) return null
  const widths = new Map<string, number>()
  return (text) => {
    let w = widths.get(text)
    if (w === undefined) {
      w = ctx.measureText(text).width / 100
      widths.set(text, w)
    }
    return w
  }
}
