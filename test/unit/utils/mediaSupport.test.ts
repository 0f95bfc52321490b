import { describe, expect, it } from 'vitest'
import { mediaNotice, NO_MP3_TEXT, NO_OUTPUT_TEXT, readMediaSupport, tracksDecode, type MediaSupport } from '../../../app/utils/mediaSupport'

describe('what the machine can play', () => {
  it.each<[string, MediaSupport | null, boolean, string | null]>([
    ['outside the desktop program', null, true, null],
    ['sound and decoder', { audioOutput: true, mp3: true }, true, null],
    ['no sound output: the track plays silently', { audioOutput: false, mp3: true }, true, NO_OUTPUT_TEXT],
    ['no decoder', { audioOutput: true, mp3: false }, false, NO_MP3_TEXT],
    ['neither: the decoder is what to install first', { audioOutput: false, mp3: false }, false, NO_MP3_TEXT],
  ])('%s', (_, support, decodes, notice) => {
    expect(tracksDecode(support)).toBe(decodes)
    expect(mediaNotice(support)).toBe(notice)
  })

  it('says it in the words the operator reads', () => {
    expect(NO_OUTPUT_TEXT).toBe('No hay salida de sonido')
    expect(NO_MP3_TEXT).toBe('Falta el decodificador de MP3: instale gstreamer1.0-plugins-good')
  })

  it.each([
    [{ audioOutput: false, mp3: true }, { audioOutput: false, mp3: true }],
    [{ mp3: true, audioOutput: true, extra: 1 }, { audioOutput: true, mp3: true }],
    [{ audioOutput: 'no', mp3: true }, null],
    [{ mp3: false }, null],
    [null, null],
    ['x', null],
  ])('reads the host\'s answer %j', (value, read) => {
    expect(readMediaSupport(value)).toEqual(read)
  })
})
