// The OSIS reference both builds exchange: read back, checked against a versification with the
// host's own texts, expanded to its verses and named for people.
import { describe, expect, it } from 'vitest'
import { osisOf, parseOsis, passageLabel, resolvePassage, type Versification } from '../../../app/utils/passage'

// Three books are enough to cross chapters and books: a one-chapter book among them.
const small: Versification = {
  books: [
    { osis: 'Ruth', verses: [22, 23, 18, 22] },
    { osis: 'Obad', verses: [21] },
    { osis: '1John', verses: [10, 29, 24, 21, 21] },
  ],
}

function versesOf(osis: string) {
  const parts = parseOsis(osis)
  if (!parts) return 'not OSIS'
  const r = resolvePassage(small, parts, 'RV1909')
  return 'problem' in r ? r.problem : r.verses.map(v => v.join('.')).join(' ')
}

describe('resolvePassage', () => {
  it.each([
    ['Ruth.1.2', 'Ruth.1.2'],
    ['Ruth.1.21-Ruth.2.1', 'Ruth.1.21 Ruth.1.22 Ruth.2.1'],
    ['Ruth.4.21-Obad.1.2', 'Ruth.4.21 Ruth.4.22 Obad.1.1 Obad.1.2'],
    ['Ruth.1.1,1John.5.21', 'Ruth.1.1 1John.5.21'],
    ['1John.5.19-1John.5', '1John.5.19 1John.5.20 1John.5.21'],
    ['Obad', Array.from({ length: 21 }, (_, i) => `Obad.1.${i + 1}`).join(' ')],
  ])('%s gives %s', (osis, verses) => {
    expect(versesOf(osis)).toBe(verses)
  })

  // The same texts as the host's (host/tests/bible_reference_test.cpp).
  it.each([
    ['1John.3.30', '1 Juan 3 tiene 24 versículos: no hay versículo 30.'],
    ['1John.3.1-1John.3.30', '1 Juan 3 tiene 24 versículos: no hay versículo 30.'],
    ['1John.9.1', '1 Juan tiene 5 capítulos: no hay capítulo 9.'],
    ['Obad.2.1', 'Abdías tiene 1 capítulo: no hay capítulo 2.'],
    ['Ruth.0.1', 'Rut tiene 4 capítulos: no hay capítulo 0.'],
    ['Ruth.1.0', 'Rut 1 tiene 22 versículos: no hay versículo 0.'],
    ['Matt.1.1', 'Mateo no está en la Biblia RV1909.'],
    ['Foo.1.1', 'El libro «Foo» no existe.'],
    ['Ruth.2.5-Ruth.2.1', 'El final del pasaje (Rut 2:1) va antes de su comienzo (Rut 2:5).'],
    ['1John-Ruth', 'El final del pasaje (Rut 4:22) va antes de su comienzo (1 Juan 1:1).'],
  ])('%s is refused: %s', (osis, text) => {
    expect(versesOf(osis)).toBe(text)
  })

  it('refuses a passage over 1,000 verses before listing any', () => {
    const psalms: Versification = { books: [{ osis: 'Ps', verses: Array(150).fill(10) }] }
    expect(resolvePassage(psalms, parseOsis('Ps.1.1-Ps.100.10')!, 'RV1909')).toHaveProperty('verses.length', 1000)
    expect(resolvePassage(psalms, parseOsis('Ps.1.1-Ps.100.10,Ps.101.1')!, 'RV1909'))
      .toEqual({ problem: 'El pasaje es demasiado largo: el máximo es 1000 versículos.' })
  })
})

describe('parseOsis', () => {
  it.each(['', 'Juan 3:16', 'John.3.16-', 'John..3', 'John.3.16.1', 'John.3.16-John.3.17-John.3.18', '12.1.1',
    'John.1234567890.1', 'John.3.16,'.repeat(51)])('%j is not OSIS', (text) => {
    expect(parseOsis(text)).toBeNull()
  })

  it.each(['John.3.16', 'John.3.16-John.4.2', 'Ps.23', 'Jude', 'Rev.21.1-Rev.21.4,Rev.22.5'])('%s reads back as itself', (osis) => {
    expect(osisOf(parseOsis(osis)!)).toBe(osis)
  })
})

describe('passageLabel', () => {
  it.each([
    ['John.3.16', 'Juan 3:16'],
    ['John.3.16-John.3.18', 'Juan 3:16-18'],
    ['John.3.16-John.4.2', 'Juan 3:16-4:2'],
    ['John.3.16,John.3.18', 'Juan 3:16, 18'],
    ['Rev.21.1-Rev.21.4,Rev.22.5', 'Apocalipsis 21:1-4, 22:5'],
    ['Ps.23', 'Salmos 23'],
    ['Gen.1-Gen.2', 'Génesis 1-2'],
    ['Gen.50-Exod.2', 'Génesis 50 - Éxodo 2'],
    ['John.3.16,Matt.5', 'Juan 3:16, Mateo 5'],
    ['Jude', 'Judas'],
  ])('%s is written %j', (osis, label) => {
    expect(passageLabel(parseOsis(osis)!)).toBe(label)
  })
})
