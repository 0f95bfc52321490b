// The player's audio element mirrored into refs: each media event writes what it changes (see
// utils/audioElement), and nothing here drives the element.
import { onBeforeUnmount, onMounted, reactive, type Ref } from 'vue'
import type { WordCue } from '~/utils/catalogue'
import { MIRRORED_EVENTS, mirrorEvent, type ElementState } from '~/utils/audioElement'

export function useElementMirror(audio: Readonly<Ref<HTMLAudioElement | null>>, options: {
  cues: () => readonly WordCue[] | null | undefined
  /** The element read a track's metadata. */
  onLoadedMetadata: (el: HTMLAudioElement) => void
}) {
  const state = reactive<ElementState>({
    currentTime: 0,
    duration: 0,
    bufferedEnd: 0,
    playing: false,
    ended: false,
    shouldPlay: false,
    volume: 1,
    muted: false,
  })

  /** Takes over what the element already is: its clock, length, and whether it plays. */
  function readElement(el: HTMLAudioElement) {
    for (const name of ['timeupdate', 'progress', 'volumechange'] as const) Object.assign(state, mirrorEvent(name, el, options.cues()))
    if (!el.paused) Object.assign(state, mirrorEvent('playing', el, options.cues()), { shouldPlay: true })
    if (el.readyState >= HTMLMediaElement.HAVE_METADATA) options.onLoadedMetadata(el)
  }

  const listeners: [string, EventListener][] = []
  onMounted(() => {
    const el = audio.value!
    for (const name of MIRRORED_EVENTS) {
      const listener = () => {
        Object.assign(state, mirrorEvent(name, el, options.cues()))
        if (name === 'loadedmetadata') options.onLoadedMetadata(el)
      }
      el.addEventListener(name, listener)
      listeners.push([name, listener])
    }
  })
  onBeforeUnmount(() => {
    const el = audio.value
    if (el) for (const [name, listener] of listeners) el.removeEventListener(name, listener)
  })

  return { state, readElement }
}
