import { describe, expect, it } from 'vitest'
import { errorText, packDownloadUrl, partialDescription, progressPercent } from '../../../app/utils/audioPack'

describe('progressPercent', () => {
  it.each([
    ['no progress yet', null, undefined],
    ['no known total', { processed: 500, total: 0 }, undefined],
    ['2 of 3', { processed: 2, total: 3 }, 67],
    ['1 of 3', { processed: 1, total: 3 }, 33],
    ['a half rounds up', { processed: 1, total: 200 }, 1],
    ['more than the total', { processed: 4_000_000, total: 3_000_000 }, 100],
    ['nothing yet', { processed: 0, total: 1839 }, 0],
    ['all of it', { processed: 1839, total: 1839 }, 100],
  ])('%s gives %s', (_name, progress, expected) => {
    expect(progressPercent(progress)).toBe(expected)
  })
})

describe('packDownloadUrl', () => {
  it.each([
    ['https://r.example/v2', 'https://r.example/v2/orvela-audios.zip'],
    ['https://r.example/v2/', 'https://r.example/v2/orvela-audios.zip'],
    ['https://r.example/v2///', 'https://r.example/v2/orvela-audios.zip'],
    ['http://127.0.0.1:47123', 'http://127.0.0.1:47123/orvela-audios.zip'],
    ['', 'https://releases.orvela.example/latest/orvela-audios.zip'],
    [undefined, 'https://releases.orvela.example/latest/orvela-audios.zip'],
  ])('%j gives %s', (base, expected) => {
    expect(packDownloadUrl(base)).toBe(expected)
  })
})

describe('errorText', () => {
  it.each([
    ['a host text', 'Ya hay una descarga o importacion de audios en curso.', 'Ya hay una descarga o importacion de audios en curso.'],
    ['an error object', new TypeError('Load failed'), 'Load failed'],
    ['anything else', 404, '404'],
  ])('of %s', (_name, error, expected) => {
    expect(errorText(error)).toBe(expected)
  })
})

describe('partialDescription', () => {
  const text = (modes: string) => `Tienes pistas instaladas, pero faltan pistas${modes}. Descarga el paquete actualizado o cárgalo desde USB (orvela-audios.zip).`
  it.each([
    ['only the a cappella folder short', [613, 613, 0], text(' del modo Acapella')],
    ['only the instrumental folder short', [613, 12, 613], text(' del modo Instrumental')],
    ['two folders short', [613, 599, 5], text(' de los modos Instrumental y Acapella')],
    ['all three short (a handful of hymns)', [5, 5, 5], text(' de los modos Cantado, Instrumental y Acapella')],
    ['exactly the minimum counts as complete', [600, 600, 599], text(' del modo Acapella')],
  ])('%s', (_name, [cantadoCount, instrumentalCount, acapellaCount], expected) => {
    expect(partialDescription({ cantadoCount: cantadoCount!, instrumentalCount: instrumentalCount!, acapellaCount: acapellaCount! })).toBe(expected)
  })
})
