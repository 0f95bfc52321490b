// The UI's one access point to the hymn catalogue and to hymn audio: the catalogue
// is loaded once per page load in the browser (never while prerendering) and shared
// under "himnos-data"; tracks come from the local library through the host when it
// holds any, else from the remote audio server.
import { computed } from 'vue'
import type { NuxtApp } from '#app'
import { useAsyncData, useRuntimeConfig, useState } from '#imports'
import {
  DEFAULT_AUDIO_BASE,
  emptyCatalogue,
  hymnTrackFileName,
  remoteTrackUrl,
  type Hymn,
  type HymnCatalogue,
  type Rendition,
} from '~/utils/catalogue'
import type { AudioStatus } from '~/utils/audioPack'
import { isDesktopHost as detectDesktopHost } from '~/utils/host'

const CATALOGUE_KEY = 'himnos-data'
const CATALOGUE_URL = '/data/himnos.json'
const RETRY_STATUSES = [408, 409, 425, 429, 500, 502, 503, 504]

// Module-level so that every caller registers the same handler and options.
const fetchCatalogue = () =>
  $fetch<HymnCatalogue>(CATALOGUE_URL, {
    responseType: 'json',
    retry: 1,
    retryDelay: 0,
    retryStatusCodes: RETRY_STATUSES,
  })

// A catalogue already fetched in this page load is reused by later mounts.
const reuseLoadedCatalogue = (key: string, nuxtApp: NuxtApp, ctx: { cause: string }) =>
  ctx.cause === 'initial' ? nuxtApp.payload.data[key] as HymnCatalogue | undefined : undefined

function toBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value
  if (value instanceof ArrayBuffer) return new Uint8Array(value)
  if (Array.isArray(value)) return Uint8Array.from(value as number[])
  throw new TypeError('respuesta de audio inesperada')
}

export function useHymns() {
  const config = useRuntimeConfig()
  const audioBase = computed(() => (config.public.audioBase as string | undefined) || DEFAULT_AUDIO_BASE)
  const isDesktopHost = computed(() => detectDesktopHost())
  const audioStatus = useState<AudioStatus | null>('audio-pack-status', () => null)

  const { data, pending, error } = useAsyncData<HymnCatalogue>(CATALOGUE_KEY, fetchCatalogue, {
    server: false,
    default: emptyCatalogue,
    dedupe: 'defer',
    getCachedData: reuseLoadedCatalogue,
  })

  const hymnsData = computed<HymnCatalogue>(() => data.value ?? emptyCatalogue())
  const hymns = computed<Hymn[]>(() => {
    const list = data.value?.hymns
    return Array.isArray(list) ? list : []
  })

  function getHymnById(id: string | number): Hymn | undefined {
    const wanted = Number(id)
    if (Number.isNaN(wanted)) return undefined
    return hymns.value.find(h => h.id === wanted)
  }

  function getHymnByNumber(number: unknown): Hymn | undefined {
    return hymns.value.find(h => h.number === number)
  }

  function audioUrl(hymn: Pick<Hymn, 'mp3Filename'> | null | undefined, rendition: Rendition, number = 0): string {
    return remoteTrackUrl(audioBase.value, hymn, rendition, number)
  }

  /** Object URL of the local track, or null; the caller revokes it when done. */
  async function loadHymnAudioBlobUrl(
    hymn: Pick<Hymn, 'mp3Filename'> | null | undefined,
    rendition: Rendition,
    number = 0,
  ): Promise<string | null> {
    if (!isDesktopHost.value) return null
    const status = audioStatus.value
    if (!status || !status.totalCount) return null
    const filename = hymnTrackFileName(hymn, number)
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

  return {
    isDesktopHost,
    audioBase,
    hymnsData,
    hymns,
    pending,
    error,
    getHymnById,
    getHymnByNumber,
    audioUrl,
    loadHymnAudioBlobUrl,
  }
}
