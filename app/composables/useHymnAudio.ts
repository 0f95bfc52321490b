// Hymn audio without the catalogue: the remote address of a track, and the local track read from
// the library through the host when it holds any. A hymn page that has its own record uses this
// alone and never downloads the catalogue.
import { computed } from 'vue'
import { useRuntimeConfig, useState } from '#imports'
import {
  DEFAULT_AUDIO_BASE,
  hymnTrackFileName,
  remoteTrackUrl,
  type Hymn,
  type Rendition,
} from '~/utils/catalogue'
import type { AudioStatus } from '~/utils/audioPack'
import { isDesktopHost as detectDesktopHost } from '~/utils/host'

function toBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value
  if (value instanceof ArrayBuffer) return new Uint8Array(value)
  if (Array.isArray(value)) return Uint8Array.from(value as number[])
  throw new TypeError('respuesta de audio inesperada')
}

type TrackOf = Pick<Hymn, 'mp3Filename'> | null | undefined

// One local track read ahead: the one the list expects to be opened next (a typed number with its
// hymn). The player that opens it takes it over; anything else drops it.
let ahead: { key: string, url: Promise<string | null> } | null = null

function dropAhead() {
  const old = ahead
  ahead = null
  if (old) void old.url.then(url => url && URL.revokeObjectURL(url))
}

export function useHymnAudio() {
  const config = useRuntimeConfig()
  const audioBase = computed(() => (config.public.audioBase as string | undefined) || DEFAULT_AUDIO_BASE)
  const isDesktopHost = computed(() => detectDesktopHost())
  const audioStatus = useState<AudioStatus | null>('audio-pack-status', () => null)

  function audioUrl(hymn: Pick<Hymn, 'mp3Filename'> | null | undefined, rendition: Rendition, number = 0): string {
    return remoteTrackUrl(audioBase.value, hymn, rendition, number)
  }

  function readsLocally(): boolean {
    return isDesktopHost.value && !!audioStatus.value?.totalCount
  }

  async function readTrack(rendition: Rendition, filename: string): Promise<string | null> {
    try {
      const { invoke } = await import('~/utils/host')
      const answer = await invoke('read_hymn_audio', { rendition, filename })
      const blob = new Blob([toBytes(answer) as Uint8Array<ArrayBuffer>], { type: 'audio/mpeg' })
      return URL.createObjectURL(blob)
    }
    catch (err) {
      console.warn(`[useHymns] No se pudo leer pista local (${rendition}/${filename}):`, err)
      return null
    }
  }

  /** Object URL of the local track, or null; the caller revokes it when done. */
  async function loadHymnAudioBlobUrl(hymn: TrackOf, rendition: Rendition, number = 0): Promise<string | null> {
    if (!readsLocally()) return null
    const filename = hymnTrackFileName(hymn, number)
    const key = `${rendition}/${filename}`
    if (ahead?.key === key) {
      const taken = ahead.url
      ahead = null
      return taken
    }
    dropAhead()
    return readTrack(rendition, filename)
  }

  /**
   * Starts reading the local track the user is about to open, so that opening it only has to
   * start playback; `null` drops what was read. Nothing happens outside the desktop program.
   */
  function readAhead(hymn: (TrackOf & { number: number }) | null, rendition: Rendition) {
    if (!hymn || !readsLocally()) {
      dropAhead()
      return
    }
    const filename = hymnTrackFileName(hymn, hymn.number)
    const key = `${rendition}/${filename}`
    if (ahead?.key === key) return
    dropAhead()
    ahead = { key, url: readTrack(rendition, filename) }
  }

  return { isDesktopHost, audioBase, audioUrl, loadHymnAudioBlobUrl, readAhead }
}
