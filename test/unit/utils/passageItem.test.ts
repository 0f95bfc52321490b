// A passage on the wall: verses a few at a time, each screen fitting the projector's two usual
// sizes at the readable minimum, a verse too long for one screen split at a clause.
import { describe, expect, it } from 'vitest'
import { fitLines, STAGE_TYPE } from '../../../app/utils/lineFit'
import type { PassageText } from '../../../app/utils/passage'
import { passageItem, passageOfRef, passagePath, passageRef, passageScreens, wallBox, wallFits, WALL_SIZES } from '../../../app/utils/passageItem'

// About the stage font's average width; narrow letters and spaces a little less.
const measure = (text: string) => [...text].reduce((w, c) => w + (c === ' ' ? 0.28 : /[iljtfr.,;:]/.test(c) ? 0.32 : 0.58), 0)
const fits = wallFits(measure)

const ESTHER_8_9 = 'Entonces fueron llamados los escribanos del rey en el mes tercero, que es Siván, á veintitrés del mismo; y escribióse conforme á todo lo que mandó Mardochêo, á los Judíos, y á los sátrapas, y á los capitanes, y á los príncipes de las provincias que había desde la India hasta la Ethiopía, ciento veintisiete provincias; á cada provincia según su escribir, y á cada pueblo conforme á su lengua, á los Judíos también conforme á su escritura y lengua.'
const rv = { id: 'spaRV1909eb', abbreviation: 'RV1909', name: 'Reina Valera 1909', language: 'es', problem: null }

function passage(verses: [string, number, number, string][], version = rv): PassageText {
  return { version, verses: verses.map(([book, chapter, verse, text]) => ({ book, chapter, verse, text })) }
}

// The words of every screen, at the minimum, stay inside the wall at both sizes.
function expectOnWall(lines: string[]) {
  for (const { width, height } of WALL_SIZES) {
    const minimum = height * STAGE_TYPE.minShare
    const fit = fitLines(lines.map(l => l.split(' ')), measure, wallBox(width, height), {
      preferred: minimum, minimum, lineHeight: STAGE_TYPE.row.plain, lineGap: 0,
      extraHeight: STAGE_TYPE.blockPadding.height + STAGE_TYPE.labelHeight, extraWidth: STAGE_TYPE.blockPadding.width,
    })
    expect(fit.size, `${width}×${height}`).toBeGreaterThanOrEqual(minimum)
  }
}

describe('passageScreens', () => {
  it('keeps the long verse of Esther 8:9 whole on one screen that fits at 1280×720 and 1920×1080', () => {
    const screens = passageScreens([passage([['Esth', 8, 9, ESTHER_8_9]])], fits)
    expect(screens).toEqual([{ label: 'Ester 8:9', lines: [`⁹ ${ESTHER_8_9}`], verses: ['Esth.8.9'] }])
    expectOnWall(screens[0]!.lines)
  })

  it('splits a verse too long for one screen at a clause, every word kept, each piece fitting', () => {
    const long = `${ESTHER_8_9} ${ESTHER_8_9}`
    const screens = passageScreens([passage([['Esth', 8, 9, long]])], fits)
    expect(screens.length).toBeGreaterThan(1)
    expect(screens.map(s => s.label)).toEqual(screens.map((_, k) => `Ester 8:9 (${k + 1}/${screens.length})`))
    expect(screens.map(s => s.lines.join(' ')).join(' ')).toBe(`⁹ ${long}`)
    for (const s of screens) {
      expectOnWall(s.lines)
      expect(s.lines.at(-1)).toMatch(/[,;:.]$/)
    }
  })

  it('puts a few verses on a screen, in order, and the rest on the next', () => {
    const john = passage([
      ['John', 3, 16, 'Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna.'],
      ['John', 3, 17, 'Porque no envió Dios á su Hijo al mundo para que condene al mundo, mas para que el mundo sea salvo por él.'],
      ['John', 3, 18, 'El que en él cree, no es condenado; mas el que no cree, ya es condenado, porque no creyó en el nombre del unigénito Hijo de Dios.'],
      ['John', 3, 19, 'Y esta es la condenación: porque la luz vino al mundo, y los hombres amaron más las tinieblas que la luz; porque sus obras eran malas.'],
    ])
    const screens = passageScreens([john], fits)
    expect(screens.map(s => [s.label, s.verses])).toEqual([['Juan 3:16-18', ['John.3.16', 'John.3.17', 'John.3.18']], ['Juan 3:19', ['John.3.19']]])
    expect(screens[0]!.lines[1]).toMatch(/^¹⁷ Porque no envió/)
  })

  it('crosses a chapter in its labels and never holds more than three verses', () => {
    const psalm = passage(Array.from({ length: 7 }, (_, k): [string, number, number, string] => (k < 5 ? ['Ps', 22, 27 + k, 'Breve.'] : ['Ps', 23, k - 4, 'Breve.'])))
    expect(passageScreens([psalm], fits).map(s => s.label)).toEqual(['Salmos 22:27-29', 'Salmos 22:30-23:1', 'Salmos 23:2'])
  })

  it('shows each verse in both versions, one after the other', () => {
    const kjv = { ...rv, id: 'KJV', abbreviation: 'KJV', name: 'King James Version', language: 'en' }
    const screens = passageScreens([
      passage([['John', 3, 16, 'Porque de tal manera amó Dios al mundo.'], ['John', 3, 17, 'Porque no envió Dios á su Hijo.']]),
      passage([['John', 3, 16, 'For God so loved the world.'], ['John', 3, 17, 'For God sent not his Son.']], kjv),
    ], fits)
    expect(screens[0]!.lines).toEqual(['¹⁶ Porque de tal manera amó Dios al mundo.', '¹⁶ For God so loved the world.', '¹⁷ Porque no envió Dios á su Hijo.', '¹⁷ For God sent not his Son.'])
  })
})

describe('passageItem', () => {
  it('steps its screens by hand, captioned with the reference and the version, without sound', () => {
    const esther = [passage([['Esth', 8, 9, ESTHER_8_9]])]
    const item = passageItem(passageRef('Esth.8.9', ['spaRV1909eb']), 'Ester 8:9', esther, passageScreens(esther, fits))
    expect(item).toMatchObject({ ref: { kind: 'passage', id: 'Esth.8.9@spaRV1909eb' }, badge: 'RV1909', title: 'Ester 8:9', audio: null, cues: null })
    expect(item.steps).toEqual([{ part: 0, at: null }])
    expect(item.parts[0]!.caption).toBe('Ester 8:9 · RV1909')
  })

  it.each([
    ['John.3.16-John.3.18', ['spaRV1909eb']],
    ['Rev.21.1-Rev.21.4,Rev.22.5', ['spaRV1909eb', 'KJV']],
    // Opened without a version: the first Bible that can be read.
    ['Ps.23', []],
  ])('names %s in %j for good', (osis, versions) => {
    expect(passageOfRef(passageRef(osis, versions))).toEqual({ osis, versions })
  })

  it('reads no passage from another kind or a damaged reference', () => {
    expect(passageOfRef({ kind: 'hymn', id: '219' })).toBeNull()
    expect(passageOfRef({ kind: 'passage', id: 'John.3.16' })).toBeNull()
    expect(passageOfRef({ kind: 'passage', id: '@spaRV1909eb' })).toBeNull()
  })

  it('opens its page with the versions in the address', () => {
    expect(passagePath('John.3.16-John.3.18', ['spaRV1909eb', 'KJV'])).toBe('/biblia?pasaje=John.3.16-John.3.18&version=spaRV1909eb&comparar=KJV')
  })
})
