// The track source of one player: the local track of the current rendition on the desktop
// (useLocalTrack), the remote address as its fallback, and what to offer when a rendition cannot
// be played at all.
//
//   const source = useTrackSource({ hymn, rendition, offered, tag })
//   watch(source.sourceUrl, url => load(url))
import { computed, ref, toValue, type MaybeRefOrGetter } from 'vue'
import type { Hymn, Rendition } from '~/utils/catalogue'
import { afterSourceError, chooseSource, playableAlternatives, unavailableNotice } from '~/utils/trackSource'
import { useHymnAudio } from './useHymnAudio'
import { useLocalTrack } from './useLocalTrack'

export function useTrackSource(options: {
  /** The hymn whose track plays; none while it is not known yet. */
  hymn: MaybeRefOrGetter<Hymn | null>
  /** The rendition being played. */
  rendition: MaybeRefOrGetter<Rendition>
  /** The renditions the hymn offers, in the bar's order. */
  offered: MaybeRefOrGetter<readonly Rendition[]>
  /** The component whose warnings these are ("PlayHymn"). */
  tag: string
}) {
  const { audioUrl } = useHymnAudio()
  const local = useLocalTrack(options)
  const { onDesktop } = local
  const loadError = ref(false)
  const retryCount = ref(0)
  // Renditions that can be played now, worked out when the current one could not be.
  const alternatives = ref<Rendition[]>([])

  const sourceUrl = computed(() => {
    const hymn = toValue(options.hymn)
    if (!hymn) return ''
    const r = toValue(options.rendition)
    return chooseSource({
      onDesktop: onDesktop.value,
      localUrl: local.url.value,
      localFailed: local.failed[r],
      remoteUrl: audioUrl(hymn, r, hymn.number),
      retryCount: retryCount.value,
    })
  })

  /** Why the library's track of the current rendition could not be read, if it could not. */
  const refusal = computed(() => local.refusals[toValue(options.rendition)])
  const notice = computed(() => unavailableNotice(toValue(options.rendition), alternatives.value, refusal.value))

  // Offline, only local tracks can play: those readable now. A track read to find out is let go
  // at once; choosing it reads it again.
  async function findAlternatives(current: Rendition) {
    const others = toValue(options.offered).filter(r => r !== current)
    const playable = { cantado: false, instrumental: false, acapella: false }
    if (onDesktop.value) {
      for (const r of others) {
        if (local.failed[r]) continue
        const track = await local.read(r)
        if (track) URL.revokeObjectURL(track.url)
        playable[r] = track !== null
      }
    }
    if (toValue(options.rendition) !== current || !loadError.value) return
    alternatives.value = playableAlternatives(current, toValue(options.offered), playable)
  }

  /**
   * The element could not load the current source. Returns 'again' when the local track is loaded
   * once more (under a new address, a moment later), 'remote' when it gives way to the remote address, or
   * 'unavailable' when the rendition cannot be played.
   */
  function sourceError(): 'again' | 'remote' | 'unavailable' | 'ignored' {
    // A failed address heard again while its new load waits is the same failure.
    if (local.loading.value || !sourceUrl.value || local.renewing()) return 'ignored'
    const r = toValue(options.rendition)
    const after = afterSourceError({ onDesktop: onDesktop.value, localFailed: local.failed[r], localFailures: local.failures() })
    if (after.next === 'again' && local.renew(after.delayMs)) return 'again'
    if (after.next !== 'unavailable') {
      console.warn(`[${options.tag}] Pista local (${r}) no disponible; activando stream online...`)
      local.giveUp(r)
      return 'remote'
    }
    loadError.value = true
    alternatives.value = []
    void findAlternatives(r)
    return 'unavailable'
  }

  /** Tries the current rendition again: its local track on the desktop, a fresh remote address elsewhere. */
  async function retry(): Promise<void> {
    loadError.value = false
    alternatives.value = []
    const r = toValue(options.rendition)
    if (onDesktop.value) {
      local.failed[r] = false
      await local.step(r)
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
    local.reset()
    clearError()
    retryCount.value = 0
  }

  return {
    onDesktop,
    sourceUrl,
    loadingLocal: local.loading,
    loadError,
    refusal,
    notice,
    localStep: local.step,
    releaseLocalUrls: local.release,
    sourceError,
    retry,
    clearError,
    reset,
  }
}
