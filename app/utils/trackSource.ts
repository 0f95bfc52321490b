// Where the player's track comes from, and what it offers when a rendition cannot be played.
// Pure functions; useTrackSource wires them to the player's state.
import type { Rendition } from './catalogue'

export interface SourceInput {
  onDesktop: boolean
  /** Object URL of the rendition's local track, once read. */
  localUrl: string | null
  /** The local track of the rendition is known to be unusable. */
  localFailed: boolean
  remoteUrl: string
  retryCount: number
}

/**
 * The address for the audio element: the local track when there is one; on the desktop nothing
 * until the local attempt is over; else the remote address, with "retry=" after retries.
 */
export function chooseSource(s: SourceInput): string {
  if (s.localUrl) return s.localUrl
  if (s.onDesktop && !s.localFailed) return ''
  if (s.retryCount <= 0) return s.remoteUrl
  return `${s.remoteUrl}${s.remoteUrl.includes('?') ? '&' : '?'}retry=${s.retryCount}`
}

/**
 * How long a failing local track waits before each new load (the same bytes under a new address).
 * WebKitGTK's media stack sometimes asks the Blob for a byte range starting at its very end while
 * it probes the file; the Blob loader refuses it, which fails the whole load, about one load in
 * eight. Loads retried at once (a few milliseconds apart) were seen to fail together; spaced out,
 * the same bytes load. A failure is only believed after all of these.
 */
const LOCAL_RETRY_DELAYS_MS: readonly number[] = [50, 150, 400, 1000]

/** How many times a local track is loaded before it counts as unusable. */
export const LOCAL_LOADS = LOCAL_RETRY_DELAYS_MS.length + 1

/** How long to wait before loading a local track again after its `failures`-th failed load; none once it counts as failed. */
export function localRetryDelay(failures: number): number | undefined {
  return LOCAL_RETRY_DELAYS_MS[failures]
}

/**
 * What a failing source leads to: on the desktop a local track that fails is loaded again after
 * `delayMs`, then gives way to the remote one; any other failure leaves the rendition unplayable
 * for now. `localFailures` counts the failed loads of the current local track before this one.
 */
export function afterSourceError(s: Pick<SourceInput, 'onDesktop' | 'localFailed'> & { localFailures: number }):
  { next: 'again', delayMs: number } | { next: 'remote' | 'unavailable' } {
  if (!s.onDesktop || s.localFailed) return { next: 'unavailable' }
  const delayMs = localRetryDelay(s.localFailures)
  return delayMs === undefined ? { next: 'remote' } : { next: 'again', delayMs }
}

const TRACK_NAMES: Record<Rendition, string> = {
  cantado: 'la pista cantada',
  instrumental: 'la pista instrumental',
  acapella: 'la pista acapella',
}
const BUTTON_NAMES: Record<Rendition, string> = { cantado: 'Cantado', instrumental: 'Instrumental', acapella: 'Acapella' }

/** The other renditions of the hymn that can be played right now, in the bar's order. */
export function playableAlternatives(
  current: Rendition,
  offered: readonly Rendition[],
  playable: Readonly<Record<Rendition, boolean>>,
): Rendition[] {
  return offered.filter(r => r !== current && playable[r])
}

export interface UnavailableNotice {
  text: string
  /** One button per rendition to switch to, with its label. */
  switches: { rendition: Rendition, label: string }[]
}

const sentence = (text: string) => (/[.!?]$/.test(text) ? text : `${text}.`)

/**
 * What the player says when a rendition cannot be loaded; `refusal` is why the library's own
 * track of it could not be read, when it could not.
 */
export function unavailableNotice(current: Rendition, alternatives: readonly Rendition[], refusal: string | null = null): UnavailableNotice {
  const why = refusal ? ` ${sentence(refusal)}` : ''
  if (alternatives.length === 0) return { text: refusal ? `No se pudo cargar el audio.${why}` : 'No se pudo cargar el audio', switches: [] }
  const names = alternatives.map(r => BUTTON_NAMES[r])
  const list = names.length === 1 ? names[0]! : `${names.slice(0, -1).join(', ')} y ${names.at(-1)}`
  return {
    text: `No se pudo cargar ${TRACK_NAMES[current]}.${why} ${names.length === 1 ? 'Disponible' : 'Disponibles'}: ${list}.`,
    switches: alternatives.map(r => ({ rendition: r, label: `Cambiar a ${BUTTON_NAMES[r]}` })),
  }
}
