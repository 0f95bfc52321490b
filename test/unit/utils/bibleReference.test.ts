// Bible references as people type them, read by the Spanish reference parser: the passage (in
// the OSIS form the host reads, and its Spanish label), or the text naming what is out of range.
import { describe, expect, it } from 'vitest'
import { readReference } from '../../../app/utils/bibleReference'

describe('readReference', () => {
  it.each([
    ['Juan 3:16', 'John.3.16', 'Juan 3:16'],
    ['Jn 3.16', 'John.3.16', 'Juan 3:16'],
    ['juan 3 16-18', 'John.3.16-John.3.18', 'Juan 3:16-18'],
    ['Juan 3:16-18', 'John.3.16-John.3.18', 'Juan 3:16-18'],
    ['1 Co 13', '1Cor.13', '1 Corintios 13'],
    ['1 Corintios 13:4-7', '1Cor.13.4-1Cor.13.7', '1 Corintios 13:4-7'],
    ['Sal 23', 'Ps.23', 'Salmos 23'],
    ['Salmo 23', 'Ps.23', 'Salmos 23'],
    ['salmo 23', 'Ps.23', 'Salmos 23'],
    ['Apocalipsis 21:1-4, 22:5', 'Rev.21.1-Rev.21.4,Rev.22.5', 'Apocalipsis 21:1-4, 22:5'],
    ['Génesis 1', 'Gen.1', 'Génesis 1'],
    ['Genesis 1', 'Gen.1', 'Génesis 1'],
    ['apocalipsis 21:1', 'Rev.21.1', 'Apocalipsis 21:1'],
    ['Juan 3:16-4:2', 'John.3.16-John.4.2', 'Juan 3:16-4:2'],
    ['Juan 3:16, 18', 'John.3.16,John.3.18', 'Juan 3:16, 18'],
    ['Gen 50-Ex 2', 'Gen.50-Exod.2', 'Génesis 50 - Éxodo 2'],
    ['Judas 3', 'Jude.1.3', 'Judas 1:3'],
    ['  jn 3:16.  ', 'John.3.16', 'Juan 3:16'],
  ])('%j is %s, "%s"', (query, osis, label) => {
    expect(readReference(query)).toEqual({ kind: 'passage', osis, label })
  })

  it.each([
    ['Juan 30:1', 'Juan tiene 21 capítulos: no hay capítulo 30.'],
    ['Judas 2:1', 'Judas tiene 1 capítulo: no hay capítulo 2.'],
    ['1 Juan 3:30', '1 Juan 3 tiene 24 versículos: no hay versículo 30.'],
    ['Colosenses 3:30-35', 'Colosenses 3 tiene 25 versículos: no hay versículo 30.'],
    ['Sal 119:176-180', 'Salmos 119 tiene 176 versículos: no hay versículo 180.'],
    ['Juan 3:0', 'Juan 3 tiene 36 versículos: no hay versículo 0.'],
    ['Mateo 0', 'Mateo tiene 28 capítulos: no hay capítulo 0.'],
    ['Juan 21:30-22:2', 'Juan 21 tiene 25 versículos: no hay versículo 30.'],
  ])('%j is out of range: %s', (query, text) => {
    expect(readReference(query)).toEqual({ kind: 'out-of-range', text })
  })

  it.each([
    ['a hymn number', '219'],
    ['words of a hymn', 'santo santo'],
    ['a book alone', 'Juan'],
    ['a lyric naming a psalm', 'Cantemos el salmo 23 con gozo'],
    ['a number and a slash', '12/gracia'],
    ['an absurd chapter', 'Juan 99999999999:1'],
    ['control characters', 'Juan\u0000 3:16\u001b'],
    ['10,000 characters', `Juan 3:16 ${'a'.repeat(10_000)}`],
    ['nothing', '   '],
  ])('%s is not a reference (%j)', (_, query) => {
    expect(readReference(query)).toBeNull()
  })
})
