// The track source of one player: the local track of the current rendition on the desktop (only
// that one is kept in memory), the remote address as its fallback, and what to offer when a
// rendition cannot be played at all.
//
//   const source = useTrackSource({ hymn, rendition, offered })
//   watch(source.sourceUrl, url => load(url))
import { computed, reactive, ref, shallowRef, toValue, type MaybeRefOrGetter } from 'vue'
import type { Hymn, Rendition } from '~/utils/catalogue'
import { renewTrack, type LocalTrack } from '~/composables/useHymnAudio'
import { afterSourceError, chooseSource, playableAlternatives, unavailableNotice } from '~/utils/trackSource'

type PerRendition<T> = Record<Rendition, T>

export function useTrackSource(options: {
  hymn: MaybeRefOrGetter<Hymn>
  /** The rendition being played. */
  rendition: MaybeRefOrGetter<Rendition>
  /** The renditions the hymn offers, in the bar's order. */
  offered: MaybeRefOrGetter<readonly Rendition[]>
}) {
  const { isDesktopHost, audioUrl, loadHymnAudio } = useHymnAudio()
  const onDesktop = computed(() => isDesktopHost.value)

  // The local track held, with its rendition, and how many of its loads have failed.
  const local = shallowRef<{ rendition: Rendition, track: LocalTrack } | null>(null)
  let localFailures = 0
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
      localUrl: local.value?.rendition === r ? local.value.track.url : null,
      localFailed: localFailed[r],
      remoteUrl: audioUrl(hymn, r, hymn.number),
      retryCount: retryCount.value,
    })
  })

  const notice = computed(() => unavailableNotice(toValue(options.rendition), alternatives.value))

  /** Holds `track` as the local track of `r`; the one held before is let go once the element has the new one. */
  function hold(r: Rendition, track: LocalTrack | null) {
    const before = local.value
    local.value = track ? { rendition: r, track } : null
    localFailures = 0
    if (before) URL.revokeObjectURL(before.track.url)
  }

  async function readLocal(r: Rendition): Promise<LocalTrack | null> {
    const hymn = toValue(options.hymn)
    const track = await loadHymnAudio(hymn, r, hymn.number)
    if (!track) localFailed[r] = true
    return track
  }

  /** Reads the local track of `r` once, on the desktop. */
  async function localStep(r: Rendition): Promise<void> {
    if (!onDesktop.value || local.value?.rendition === r || localFailed[r]) return
    loadingLocal.value = true
    try {
      const track = await readLocal(r)
      // Only the rendition being played is kept: one switched away from meanwhile is let go.
      if (track && toValue(options.rendition) === r) hold(r, track)
      else if (track) URL.revokeObjectURL(track.url)
    }
    finally {
      loadingLocal.value = false
    }
  }

  function releaseLocalUrls() {
    hold(toValue(options.rendition), null)
  }

  // Offline, only local tracks can play: those readable now. A track read to find out is let go
  // at once; choosing it reads it again.
  async function findAlternatives(current: Rendition) {
    const others = toValue(options.offered).filter(r => r !== current)
    const playable = { cantado: false, instrumental: false, acapella: false }
    if (onDesktop.value) {
      for (const r of others) {
        if (localFailed[r]) continue
        const track = await readLocal(r)
        if (track) URL.revokeObjectURL(track.url)
        playable[r] = track !== null
      }
    }
    if (toValue(options.rendition) !== current || !loadError.value) return
    alternatives.value = playableAlternatives(current, toValue(options.offered), playable)
  }

  /**
   * The element could not load the current source. Returns 'again' when the local track is loaded
   * once more (under a new address), 'remote' when it gives way to the remote address, or
   * 'unavailable' when the rendition cannot be played.
   */
  function sourceError(): 'again' | 'remote' | 'unavailable' | 'ignored' {
    if (loadingLocal.value || !sourceUrl.value) return 'ignored'
    const r = toValue(options.rendition)
    const next = afterSourceError({ onDesktop: onDesktop.value, localFailed: localFailed[r], localFailures })
    const held = local.value
    if (next === 'again' && held) {
      local.value = { rendition: r, track: renewTrack(held.track) }
      localFailures++
      return next
    }
    if (next !== 'unavailable') {
      console.warn(`[PlayHymn] Pista local (${r}) no disponible; activando stream online...`)
      localFailed[r] = true
      hold(r, null)
      return 'remote'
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
