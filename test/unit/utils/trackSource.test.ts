import { describe, expect, it } from 'vitest'
import { afterSourceError, chooseSource, playableAlternatives, unavailableNotice } from '../../../app/utils/trackSource'

const REMOTE = 'https://audio.orvela.example/219.mp3'
const base = { onDesktop: true, localUrl: null, localFailed: false, remoteUrl: REMOTE, retryCount: 0 }

describe('chooseSource', () => {
  it.each([
    ['the local track when read', { ...base, localUrl: 'blob:app://localhost/1' }, 'blob:app://localhost/1'],
    ['nothing on the desktop while the local attempt runs', base, ''],
    ['the remote track once the local one failed', { ...base, localFailed: true }, REMOTE],
    ['the remote track outside the desktop', { ...base, onDesktop: false }, REMOTE],
    ['a retry parameter after retries', { ...base, onDesktop: false, retryCount: 2 }, `${REMOTE}?retry=2`],
    ['a retry parameter after an existing query', { ...base, onDesktop: false, retryCount: 1, remoteUrl: 'https://x.example/uc?id=7' }, 'https://x.example/uc?id=7&retry=1'],
  ])('%s', (_name, input, expected) => {
    expect(chooseSource(input)).toBe(expected)
  })
})

describe('afterSourceError', () => {
  const local = { onDesktop: true, localFailed: false }
  it.each([
    ['a local track that fails for the first time is loaded again soon', { ...local, localFailures: 0 }, { next: 'again', delayMs: 50 }],
    ['each further failure waits longer', { ...local, localFailures: 1 }, { next: 'again', delayMs: 150 }],
    ['and longer', { ...local, localFailures: 2 }, { next: 'again', delayMs: 400 }],
    ['the last new load waits a second', { ...local, localFailures: 3 }, { next: 'again', delayMs: 1000 }],
    ['a local track that keeps failing gives way to the remote one', { ...local, localFailures: 4 }, { next: 'remote' }],
    ['a failing remote track on the desktop', { onDesktop: true, localFailed: true, localFailures: 0 }, { next: 'unavailable' }],
    ['a failing remote track on the web', { onDesktop: false, localFailed: false, localFailures: 0 }, { next: 'unavailable' }],
  ] as const)('%s', (_name, input, expected) => {
    expect(afterSourceError(input)).toEqual(expected)
  })
})

describe('what the player offers when a rendition cannot be played', () => {
  const all = ['cantado', 'instrumental', 'acapella'] as const
  it.each([
    ['instrumental missing, the others local', 'instrumental', all, { cantado: true, instrumental: false, acapella: true },
      'No se pudo cargar la pista instrumental. Disponibles: Cantado y Acapella.', ['Cambiar a Cantado', 'Cambiar a Acapella']],
    ['only the sung track left', 'instrumental', all, { cantado: true, instrumental: false, acapella: false },
      'No se pudo cargar la pista instrumental. Disponible: Cantado.', ['Cambiar a Cantado']],
    ['a hymn without an a cappella track offers none', 'cantado', ['cantado', 'instrumental'] as const, { cantado: false, instrumental: true, acapella: true },
      'No se pudo cargar la pista cantada. Disponible: Instrumental.', ['Cambiar a Instrumental']],
    ['nothing playable: the plain text', 'acapella', all, { cantado: false, instrumental: false, acapella: false },
      'No se pudo cargar el audio', []],
    ['the failing rendition is never offered', 'cantado', all, { cantado: true, instrumental: false, acapella: false },
      'No se pudo cargar el audio', []],
  ] as const)('%s', (_name, current, offered, playable, text, labels) => {
    const notice = unavailableNotice(current, playableAlternatives(current, offered, playable))
    expect(notice.text).toBe(text)
    expect(notice.switches.map(s => s.label)).toEqual(labels)
  })

  it.each([
    ['with nothing else to offer', [], 'La pista local es demasiado grande (1,5 GB; como máximo 100 MB).',
      'No se pudo cargar el audio. La pista local es demasiado grande (1,5 GB; como máximo 100 MB).'],
    ['before the renditions offered', ['instrumental'], 'Error leyendo pista de audio /biblioteca/cantado/219.mp3: Input/output error',
      'No se pudo cargar la pista cantada. Error leyendo pista de audio /biblioteca/cantado/219.mp3: Input/output error. Disponible: Instrumental.'],
  ] as const)('says why the library\'s track could not be read, %s', (_name, alternatives, refusal, text) => {
    expect(unavailableNotice('cantado', alternatives, refusal).text).toBe(text)
  })
})
