// The local track of one player, on the desktop: read from the library through the host, and only
// the one of the rendition being played kept in memory (a track is a few megabytes).
import { computed, reactive, ref, shallowRef, toValue, type MaybeRefOrGetter } from 'vue'
import type { Hymn, Rendition } from '~/utils/catalogue'
import { renewTrack, useHymnAudio, type LocalTrack } from './useHymnAudio'

type PerRendition<T> = Record<Rendition, T>

export function useLocalTrack(options: {
  hymn: MaybeRefOrGetter<Hymn | null>
  /** The rendition being played. */
  rendition: MaybeRefOrGetter<Rendition>
}) {
  const { isDesktopHost, loadHymnAudio } = useHymnAudio()
  const onDesktop = computed(() => isDesktopHost.value)

  // The track held, with its rendition, and how many of its loads have failed.
  const held = shallowRef<{ rendition: Rendition, track: LocalTrack } | null>(null)
  let failures = 0
  // The new load of a failed track, waiting for its turn.
  let renewal: ReturnType<typeof setTimeout> | undefined
  /** Renditions whose local track is known to be unusable. */
  const failed = reactive<PerRendition<boolean>>({ cantado: false, instrumental: false, acapella: false })
  /** Why the library's track of a rendition could not be read (a file too large, unreadable...). */
  const refusals = reactive<PerRendition<string | null>>({ cantado: null, instrumental: null, acapella: null })
  const loading = ref(false)

  /** The object URL of the current rendition's track, once read. */
  const url = computed(() => {
    const h = held.value
    return h && h.rendition === toValue(options.rendition) ? h.track.url : null
  })

  /** Holds `track` as the track of `r`; the one held before is let go. */
  function hold(r: Rendition, track: LocalTrack | null) {
    const before = held.value
    held.value = track ? { rendition: r, track } : null
    failures = 0
    clearTimeout(renewal)
    renewal = undefined
    if (before) URL.revokeObjectURL(before.track.url)
  }

  /** The track of `r` read anew (null, and `r` marked unusable, when there is none). */
  async function read(r: Rendition): Promise<LocalTrack | null> {
    const hymn = toValue(options.hymn)
    refusals[r] = null
    const track = hymn ? await loadHymnAudio(hymn, r, hymn.number, (text) => { refusals[r] = text }) : null
    if (!track) failed[r] = true
    return track
  }

  /** Reads the track of `r` once, on the desktop. */
  async function step(r: Rendition): Promise<void> {
    if (!onDesktop.value || held.value?.rendition === r || failed[r]) return
    loading.value = true
    try {
      const track = await read(r)
      // Only the rendition being played is kept: one switched away from meanwhile is let go.
      if (track && toValue(options.rendition) === r) hold(r, track)
      else if (track) URL.revokeObjectURL(track.url)
    }
    finally {
      loading.value = false
    }
  }

  /**
   * The same bytes under a new address in `delayMs`, for one more load; false when nothing is held.
   * The failed address stays until then, so that the element does not load anything meanwhile.
   */
  function renew(delayMs: number): boolean {
    const h = held.value
    if (!h) return false
    failures++
    clearTimeout(renewal)
    renewal = setTimeout(() => {
      renewal = undefined
      if (held.value === h) held.value = { rendition: h.rendition, track: renewTrack(h.track) }
    }, delayMs)
    return true
  }

  /** A new load of the held track is waiting for its turn. */
  const renewing = () => renewal !== undefined

  /** The track of `r` cannot be played: it is let go and not read again until a retry. */
  function giveUp(r: Rendition) {
    failed[r] = true
    hold(r, null)
  }

  function release() {
    hold(toValue(options.rendition), null)
  }

  /** A new hymn: nothing held, nothing known to fail. */
  function reset() {
    release()
    for (const r of Object.keys(failed) as Rendition[]) {
      failed[r] = false
      refusals[r] = null
    }
  }

  return { onDesktop, url, loading, failed, refusals, failures: () => failures, read, step, renew, renewing, giveUp, release, reset }
}
