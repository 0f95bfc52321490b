import { describe, expect, it } from 'vitest'
import { renderPng, shareImageSvg } from '../../../scripts/data/render-images.mjs'

// PNG header: width and height are the two big-endian words after the IHDR tag.
const size = (png: Buffer) => [png.readUInt32BE(16), png.readUInt32BE(20)]

describe('share images', () => {
  it.each([
    ['a plain title', { number: 42, title: 'Canto de la cosecha' }],
    ['a reference and a long title', { number: 613, title: 'Alzad la voz junto a la fuente de la vida', bibleReference: '1 Pedro 4:14-16' }],
    ['markup characters a church might type', { number: 7, title: 'Fe & “gozo” <hoy> \'siempre\'', bibleReference: 'Salmos 1:1' }],
  ])('render %s at 1200 × 630', (_, hymn) => {
    // No fonts needed: an empty font list still checks the SVG is well formed.
    expect(size(renderPng(shareImageSvg(hymn), []))).toEqual([1200, 630])
  })

  it('shows the number and the escaped title', () => {
    const svg = shareImageSvg({ number: 7, title: 'Fe & gozo <hoy>' })
    expect(svg).toContain('>7</text>')
    expect(svg).toContain('Fe &amp; gozo &lt;hoy&gt;')
  })
})
