// Records the host's audio pack manager sends, and the small pure helpers the audio pack
// client and its panel build on. No Vue, no window.
import contract from '../../contract/host.json'
import type { Rendition } from './catalogue'

/**
 * The library state, as `get_audio_status` and the installing commands answer it: the host always
 * sends every field (contract/audio-status.json is one).
 */
export interface AudioStatus {
  ready: boolean
  cantadoCount: number
  instrumentalCount: number
  acapellaCount: number
  totalCount: number
  installedBytes: number
  targetDir: string
  foundDownloadZip: string | null
}

type AudioStage = 'downloading' | 'extracting' | 'done'

/** One step of a running download or import (payload of `AUDIO_PROGRESS_EVENT`). */
export interface AudioProgress {
  stage: AudioStage
  processed: number
  total: number
  message: string
}

export const AUDIO_PACK_FILE = contract.packFileName
export const AUDIO_PROGRESS_EVENT = contract.progressEvent

/** Used when the `releasesBase` setting is empty. */
const DEFAULT_RELEASES_BASE = 'https://releases.orvela.example/latest'

/** What the panel shows before the host has said anything about the operation. */
export function startingProgress(): AudioProgress {
  return { stage: 'downloading', processed: 0, total: 0, message: 'Iniciando...' }
}

/** Address of the pack on the release server: the base without trailing slashes, then the file. */
export function packDownloadUrl(releasesBase: string | null | undefined): string {
  const base = (releasesBase || DEFAULT_RELEASES_BASE).replace(/\/+$/, '')
  return `${base}/${AUDIO_PACK_FILE}`
}

/** Whole percentage 0 to 100, or undefined when there is no known total. */
export function progressPercent(progress: Pick<AudioProgress, 'processed' | 'total'> | null | undefined): number | undefined {
  if (!progress || !progress.total) return undefined
  const percent = Math.round((progress.processed / progress.total) * 100)
  return Math.min(100, Math.max(0, percent))
}

/** Host failures arrive as plain strings; anything else thrown on the way is an Error. */
export function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error)
}

/** The host calls a rendition complete from this many tracks. */
export const READY_MINIMUM = 600

const MODE_NAMES: Record<Rendition, string> = { cantado: 'Cantado', instrumental: 'Instrumental', acapella: 'Acapella' }

/** "A", "A y B", "A, B y C". */
function spanishList(items: readonly string[]): string {
  return items.length <= 1 ? items.join('') : `${items.slice(0, -1).join(', ')} y ${items.at(-1)}`
}

/** The renditions whose folder holds fewer tracks than a complete library needs. */
function incompleteRenditions(status: Pick<AudioStatus, 'cantadoCount' | 'instrumentalCount' | 'acapellaCount'>): Rendition[] {
  const counts: Record<Rendition, number> = {
    cantado: status.cantadoCount,
    instrumental: status.instrumentalCount,
    acapella: status.acapellaCount,
  }
  return (Object.keys(counts) as Rendition[]).filter(r => counts[r] < READY_MINIMUM)
}

/** What the panel says about a library that is not complete, naming the modes that lack tracks. */
export function partialDescription(status: Pick<AudioStatus, 'cantadoCount' | 'instrumentalCount' | 'acapellaCount'>): string {
  const missing = incompleteRenditions(status).map(r => MODE_NAMES[r])
  const modes = missing.length === 0 ? '' : ` ${missing.length === 1 ? 'del modo' : 'de los modos'} ${spanishList(missing)}`
  return `Tienes pistas instaladas, pero faltan pistas${modes}. Descarga el paquete actualizado o cárgalo desde USB (orvela-audios.zip).`
}
