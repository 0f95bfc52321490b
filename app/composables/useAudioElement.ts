// A player's audio element: mirrored into refs (useElementMirror), driven solely through
// setPlaying, seek, setVolume and setMuted, and given each new address as it comes. A position,
// and whether to play on, can be carried over to the next track: it is restored once that track's
// metadata is read. `displayTime` is the clock the stage draws (useStageClock).
//
//   const player = useAudioElement(audio, { src, cues, canPlay, onLoaded, onSourceError, tag })
import { onBeforeUnmount, onMounted, toRefs, watch, type Ref } from 'vue'
import type { WordCue } from '~/utils/catalogue'
import { isInterruptedPlay, landingPosition } from '~/utils/audioElement'
import { trackLength } from '~/utils/playback'
import { loadAddress, loadedAddress, onAddressError } from '~/utils/playerElement'
import { useElementMirror } from './useElementMirror'
import { useStageClock } from './useStageClock'

export function useAudioElement(audio: Readonly<Ref<HTMLAudioElement | null>>, options: {
  /** The address to play; a new one is loaded at once, an empty one is ignored. */
  src: Readonly<Ref<string>>
  cues: () => readonly WordCue[] | null | undefined
  /** False while the track must stay silent. */
  canPlay: () => boolean
  /** A track's metadata was read. */
  onLoaded: () => void
  /** The address given to the element could not be loaded. */
  onSourceError: () => void
  /** The component whose warnings these are ("PlayHymn"). */
  tag: string
}) {
  const { state, readElement } = useElementMirror(audio, { cues: options.cues, onLoadedMetadata })
  // The position to restore on the next track, and whether to play on there.
  let carried: number | null = null
  let resume = false
  let appliedUrl = ''
  const clock = useStageClock(audio, state, { carried: () => carried })
  const { displayTime } = clock

  function setPlaying(value: boolean) {
    if (value && !options.canPlay()) return
    state.playing = value
    state.shouldPlay = value
    const el = audio.value
    if (!el) return
    if (value) {
      if (el.paused) el.play().catch(onPlaybackError)
    }
    else if (!el.paused) {
      el.pause()
    }
  }

  function onPlaybackError(err: unknown) {
    if (isInterruptedPlay(err)) return
    console.warn(`[${options.tag}] Reproductor en pausa:`, err)
    setPlaying(false)
  }

  function seek(time: number) {
    // Before a track has loaded, a seek moves the position it will start from.
    if (carried !== null) {
      carried = time
      displayTime.value = time
    }
    state.currentTime = time
    if (audio.value) audio.value.currentTime = time
  }

  function setVolume(value: number) {
    state.volume = value
    if (audio.value) audio.value.volume = Math.min(1, Math.max(0, value))
  }

  function setMuted(value: boolean) {
    state.muted = value
    if (audio.value) audio.value.muted = value
  }

  /** Keeps the stage's position for the next track (unless one is kept already), and whether to play on there. */
  function carryOver(playOn: boolean) {
    carried = carried ?? displayTime.value
    resume = playOn
  }

  const resumesAfterLoad = () => resume

  /** The track failed to load: it stops, and the clock and the stage stay where the song was. */
  function holdAfterFailure() {
    resume = resume || state.shouldPlay
    setPlaying(false)
    if (carried !== null) {
      state.currentTime = carried
      displayTime.value = carried
    }
  }

  /** Another track from its start: nothing carried over. */
  function restart() {
    clock.stop()
    displayTime.value = 0
    carried = null
    resume = false
  }

  let unlisten = () => {}
  function load(url: string) {
    const el = audio.value
    if (!el || !url) return
    unlisten()
    appliedUrl = url
    // A track loaded (and maybe started) before this player existed is taken over as it is.
    if (loadedAddress(el) === url) {
      unlisten = onAddressError(el, options.onSourceError)
      displayTime.value = el.currentTime
      readElement(el)
      return
    }
    unlisten = loadAddress(el, url, options.onSourceError)
  }

  /** Loads the current address again: a new media pipeline for the same track. */
  function reload() {
    audio.value?.load()
  }

  /** Runs a step that may give the element a new address; without one, the old address is loaded again. */
  async function reloadAfter(step: () => Promise<void>) {
    const before = appliedUrl
    await step()
    if (appliedUrl === before) reload()
  }

  function onLoadedMetadata(el: HTMLAudioElement) {
    options.onLoaded()
    if (carried !== null) {
      const at = landingPosition(carried, el.duration)
      carried = null
      seek(at)
      displayTime.value = at
    }
    if (resume) {
      resume = false
      setPlaying(true)
    }
  }

  watch(options.cues, () => {
    if (audio.value) state.duration = trackLength(audio.value.duration, options.cues())
  })

  onMounted(() => {
    const el = audio.value!
    el.volume = state.volume
    el.muted = state.muted
    watch(options.src, load, { immediate: true, flush: 'sync' })
  })

  onBeforeUnmount(() => unlisten())

  return {
    ...toRefs(state),
    displayTime,
    setPlaying,
    seek,
    setVolume,
    setMuted,
    carryOver,
    resumesAfterLoad,
    holdAfterFailure,
    restart,
    reload,
    reloadAfter,
  }
}
