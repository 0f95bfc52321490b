// The track source of one player: the local track of each rendition on the desktop, the remote
// address as its fallback, and what to offer when a rendition cannot be played at all.
//
//   const source = useTrackSource({ hymn, rendition, offered })
//   watch(source.sourceUrl, url => load(url))
import { computed, reactive, ref, toValue, type MaybeRefOrGetter } from 'vue'
import type { Hymn, Rendition } from '~/utils/catalogue'
import { afterSourceError, chooseSource, playableAlternatives, unavailableNotice } from '~/utils/trackSource'

type PerRendition<T> = Record<Rendition, T>

export function useTrackSource(options: {
  hymn: MaybeRefOrGetter<Hymn>
  /** The rendition being played. */
  rendition: MaybeRefOrGetter<Rendition>
  /** The renditions the hymn offers, in the bar's order. */
  offered: MaybeRefOrGetter<readonly Rendition[]>
}) {
  const { isDesktopHost, audioUrl, loadHymnAudioBlobUrl } = useHymnAudio()
  const onDesktop = computed(() => isDesktopHost.value)

  const localUrls = reactive<PerRendition<string | null>>({ cantado: null, instrumental: null, acapella: null })
  const localFailed = reactive<PerRendition<boolean>>({ cantado: false, instrumental: false, acapella: false })
  const loadingLocal = ref(false)
  const loadError = ref(false)
  const retryCount = ref(0)
  // Renditions that can be played now, worked out when the current one could not be.
  const alternatives = ref<Rendition[]>([])

  const sourceUrl = computed(() => {
    const hymn = toValue(options.hymn)
    const r = toValue(options.rendition)
    return chooseSource({
      onDesktop: onDesktop.value,
      localUrl: localUrls[r],
      localFailed: localFailed[r],
      remoteUrl: audioUrl(hymn, r, hymn.number),
      retryCount: retryCount.value,
    })
  })

  const notice = computed(() => unavailableNotice(toValue(options.rendition), alternatives.value))

  async function readLocal(r: Rendition): Promise<void> {
    const hymn = toValue(options.hymn)
    const url = await loadHymnAudioBlobUrl(hymn, r, hymn.number)
    if (url) localUrls[r] = url
    else localFailed[r] = true
  }

  /** Reads the local track of `r` once, on the desktop. */
  async function localStep(r: Rendition): Promise<void> {
    if (!onDesktop.value || localUrls[r] || localFailed[r]) return
    loadingLocal.value = true
    try {
      await readLocal(r)
    }
    finally {
      loadingLocal.value = false
    }
  }

  function forgetLocal(r: Rendition) {
    const url = localUrls[r]
    if (url) URL.revokeObjectURL(url)
    localUrls[r] = null
  }

  function releaseLocalUrls() {
    for (const r of Object.keys(localUrls) as Rendition[]) forgetLocal(r)
  }

  // Offline, only local tracks can play: those already read or readable now.
  async function findAlternatives(current: Rendition) {
    const others = toValue(options.offered).filter(r => r !== current)
    if (onDesktop.value) {
      for (const r of others) {
        if (!localUrls[r] && !localFailed[r]) await readLocal(r)
      }
    }
    if (toValue(options.rendition) !== current || !loadError.value) return
    const playable = { cantado: false, instrumental: false, acapella: false }
    for (const r of others) playable[r] = localUrls[r] !== null
    alternatives.value = playableAlternatives(current, toValue(options.offered), playable)
  }

  /**
   * The element could not load the current source. Returns 'remote' when a failed local track
   * gives way to the remote address, or 'unavailable' when the rendition cannot be played.
   */
  function sourceError(): 'remote' | 'unavailable' | 'ignored' {
    if (loadingLocal.value || !sourceUrl.value) return 'ignored'
    const r = toValue(options.rendition)
    const next = afterSourceError({ onDesktop: onDesktop.value, localFailed: localFailed[r] })
    if (next === 'remote') {
      console.warn(`[PlayHymn] Pista local (${r}) no disponible; activando stream online...`)
      localFailed[r] = true
      forgetLocal(r)
      return next
    }
    loadError.value = true
    alternatives.value = []
    void findAlternatives(r)
    return next
  }

  /** Tries the current rendition again: its local track on the desktop, a fresh remote address elsewhere. */
  async function retry(): Promise<void> {
    loadError.value = false
    alternatives.value = []
    const r = toValue(options.rendition)
    if (onDesktop.value) {
      localFailed[r] = false
      await localStep(r)
    }
    else {
      retryCount.value++
    }
  }

  function clearError() {
    loadError.value = false
    alternatives.value = []
  }

  /** A new hymn: everything starts over. */
  function reset() {
    releaseLocalUrls()
    clearError()
    retryCount.value = 0
    for (const r of Object.keys(localFailed) as Rendition[]) localFailed[r] = false
  }

  return {
    onDesktop,
    sourceUrl,
    loadingLocal,
    loadError,
    notice,
    localStep,
    releaseLocalUrls,
    sourceError,
    retry,
    clearError,
    reset,
  }
}
