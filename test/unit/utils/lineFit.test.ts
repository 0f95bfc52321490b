import { describe, expect, it } from 'vitest'
import { fitLines, splitAt, type LineFitOptions, type Measure } from '../../../app/utils/lineFit'

// Glyphs of a humanist sans at 1 px: narrow letters, wide letters, the rest in between.
const measure: Measure = text => [...text].reduce((w, c) => w + (c === ' ' ? 0.26 : /[iljtf.,;:'!¡]/.test(c) ? 0.28 : /[mwMW]/.test(c) ? 0.82 : /[A-Z]/.test(c) ? 0.64 : 0.53), 0)

// The two walls of the hall: the projector's 1920 × 1080 and a 1280 × 720 screen; the room is the
// stage's text box, the minimum a twentieth of the wall's height.
const WALLS = {
  '1920×1080': { box: { width: 1843, height: 1048 }, minimum: 54, compact: 75, spacious: 108 },
  '1280×720': { box: { width: 1228, height: 688 }, minimum: 36, compact: 53, spacious: 72 },
}
type Wall = keyof typeof WALLS

function options(wall: Wall, density: 'compact' | 'spacious'): LineFitOptions {
  const w = WALLS[wall]
  return { preferred: w[density], minimum: w.minimum, lineHeight: 1.15, lineGap: 0.26, extraHeight: 0.7, extraWidth: 0.5 }
}
const words = (text: string) => text.split(' ')
const rowsOf = (lines: string[], fit: ReturnType<typeof fitLines>) =>
  lines.map((line, k) => splitAt(words(line), fit.breaks[k]!).map(row => row.join(' ')))
const widthAt = (text: string, size: number) => measure(text) * size

// A verse of four lines, the second as long as the longest lines of the hymnal.
const VERSE = [
  'Mi alma canta con gratitud sincera',
  'la creación te aclama en la hora de prueba mi Señor',
  'y el cielo entero canta en su honor,',
  'tu tierno cuidado.',
]
const TWO_LINES = ['en los campos dorados de la tarde', 'me llama con la gracia de su amor']

describe('fitLines: a written line stays whole', () => {
  it.each<[Wall, string[], 'compact' | 'spacious']>([
    ['1920×1080', VERSE, 'compact'],
    ['1280×720', VERSE, 'compact'],
    ['1920×1080', TWO_LINES, 'spacious'],
    ['1280×720', TWO_LINES, 'spacious'],
  ])('at %s: every line on one row, the type shrunk no lower than the minimum', (wall, lines, density) => {
    const fit = fitLines(lines.map(words), measure, WALLS[wall].box, options(wall, density))
    expect(fit.breaks.every(b => b.length === 0)).toBe(true)
    expect(fit.size).toBeGreaterThanOrEqual(WALLS[wall].minimum)
    expect(fit.size).toBeLessThanOrEqual(options(wall, density).preferred)
    for (const line of lines) expect(widthAt(line, fit.size) + fit.size * 0.5).toBeLessThanOrEqual(WALLS[wall].box.width + 1e-6)
  })

  it('keeps the preferred size when every line fits at it', () => {
    const fit = fitLines([words('tu tierno cuidado'), words('mi Señor')], measure, WALLS['1920×1080'].box, options('1920×1080', 'spacious'))
    expect(fit).toEqual({ size: 108, breaks: [[], []] })
  })
})

describe('fitLines: a line too long even at the minimum', () => {
  const long = 'Aunque la senda es larga y oscura con la mirada puesta en ti seguiremos cantando por tu bondad en la fiel compañía de tu pueblo'

  it.each<Wall>(['1920×1080', '1280×720'])('at %s breaks evenly, never one word alone, the other lines whole', (wall) => {
    const lines = [VERSE[0]!, long, VERSE[3]!]
    const fit = fitLines(lines.map(words), measure, WALLS[wall].box, options(wall, 'compact'))
    const rows = rowsOf(lines, fit)
    expect(rows[0]).toHaveLength(1)
    expect(rows[2]).toHaveLength(1)
    const broken = rows[1]!
    expect(broken.length).toBeGreaterThan(1)
    const room = WALLS[wall].box.width - fit.size * 0.5
    for (const row of broken) {
      expect(row.split(' ').length).toBeGreaterThan(1)
      expect(widthAt(row, fit.size)).toBeLessThanOrEqual(room + 1e-6)
    }
    // Even: no row much shorter than the others.
    const widths = broken.map(r => measure(r))
    expect(Math.min(...widths) / Math.max(...widths)).toBeGreaterThan(0.7)
    // The fewest rows that can hold it.
    expect(measure(long) * fit.size).toBeGreaterThan((broken.length - 1) * room)
  })

  it.each<[string, string, string[]]>([
    ['does not leave the last word alone', 'en los campos dorados', ['en los', 'campos dorados']],
    ['balances five words', 'me llama con la gracia', ['me llama', 'con la gracia']],
  ])('%s', (_name, line, expected) => {
    // A box so narrow that the line cannot stay whole at the minimum.
    const fit = fitLines([words(line)], measure, { width: measure(line) * 36 * 0.8, height: 1000 }, { ...options('1280×720', 'compact'), extraWidth: 0 })
    expect(rowsOf([line], fit)[0]).toEqual(expected)
  })

  it('a single word wider than the room stays alone rather than vanish', () => {
    const fit = fitLines([words('Aleluya'), words('a Dios')], measure, { width: 40, height: 1000 }, options('1280×720', 'compact'))
    expect(rowsOf(['Aleluya', 'a Dios'], fit)).toEqual([['Aleluya'], ['a', 'Dios']])
  })
})

describe('fitLines: a part too tall for the stage', () => {
  it('shrinks until every row is on the stage, never below half the minimum', () => {
    const lines = Array.from({ length: 6 }, (_, k) => VERSE[k % VERSE.length]!)
    const box = { width: 1843, height: 400 }
    const fit = fitLines(lines.map(words), measure, box, options('1920×1080', 'compact'))
    const rows = fit.breaks.reduce((n, b) => n + b.length + 1, 0)
    expect(fit.size * (rows * 1.15 + 5 * 0.26 + 0.7)).toBeLessThanOrEqual(box.height + 1e-6)
    expect(fit.size).toBeGreaterThanOrEqual(27)
  })
})
