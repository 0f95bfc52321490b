// What the desktop program's player can use on this machine, as the host finds it in GStreamer:
// a sound output, an MP3 decoder. Outside the desktop program nothing is known (null) and
// everything is assumed to play.

export interface MediaSupport {
  audioOutput: boolean
  mp3: boolean
}

export const NO_OUTPUT_TEXT = 'No hay salida de sonido'
export const NO_MP3_TEXT = 'Falta el decodificador de MP3: instale gstreamer1.0-plugins-good'

/**
 * A track can be played here. Without a sound output it still plays, silently, and the words
 * follow its clock; without a decoder it cannot even load.
 */
export function tracksDecode(support: MediaSupport | null): boolean {
  return support === null || support.mp3
}

/** What the operator is told about the machine's sound, or null when a track can sound. */
export function mediaNotice(support: MediaSupport | null): string | null {
  if (support === null) return null
  if (!support.mp3) return NO_MP3_TEXT
  if (!support.audioOutput) return NO_OUTPUT_TEXT
  return null
}

/** The host's answer, read defensively: anything else is taken for nothing known. */
export function readMediaSupport(value: unknown): MediaSupport | null {
  if (!value || typeof value !== 'object') return null
  const v = value as Partial<MediaSupport>
  if (typeof v.audioOutput !== 'boolean' || typeof v.mp3 !== 'boolean') return null
  return { audioOutput: v.audioOutput, mp3: v.mp3 }
}
