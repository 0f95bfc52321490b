// What the projection is told of the stage: the item, then every state of it (the part on the
// wall, black or blank, the track's clock), each time it changes, at every jump of the track,
// once a second while the track plays, and once more as the page is left.
import { onBeforeUnmount, onMounted, watch, type Ref } from 'vue'
import { leads, type LiveState } from '~/utils/liveStage'
import { itemKey } from '~/utils/presentationItem'
import type { StageMessage } from '~/utils/stageMessage'
import type { LivePlayer } from './useLiveStage'
import { sharedClock, useProjectionLink } from './useProjectionLink'
import { useStageSettings } from './useStageSettings'

// While a track plays the projection runs the clock itself; this corrects the drift.
const RESYNC_MS = 1000
const ELEMENT_EVENTS = ['seeked', 'playing', 'pause', 'waiting', 'ratechange', 'loadedmetadata']

export function useStagePublisher(player: LivePlayer, stage: {
  live: Ref<LiveState>
  /** The track leads the stage. */
  hasAudio: Ref<boolean>
  /** The item's steps are not all timed. */
  untimed: Ref<boolean>
}) {
  const link = useProjectionLink()
  const settings = useStageSettings()
  let left = false
  let changedAt = sharedClock()

  /** The stage changed at `at` (the moment of the key that changed it, when there was one). */
  function touch(at = sharedClock()) {
    changedAt = at
  }

  function message(time: number, sampledAt: number): Omit<StageMessage, 'seq'> {
    const el = player.audio.value
    const hasAudio = stage.hasAudio.value
    const live = stage.live.value
    return {
      type: 'state',
      item: player.item().ref,
      rendition: player.rendition(),
      time,
      sampledAt,
      playing: hasAudio && player.playing.value && el !== null && !el.paused && !left,
      duration: player.duration.value,
      manual: !leads({ hasAudio, untimed: stage.untimed.value }),
      part: live.part,
      titleCard: live.titleCard,
      screen: link.screen.value,
      ended: player.ended.value || left,
      endView: settings.endView.value,
      offsetMs: settings.offsetMs.value,
      plain: !player.showLyrics.value,
      look: settings.look.value,
      changedAt,
    }
  }

  function publish() {
    const el = player.audio.value
    const time = el && stage.hasAudio.value ? el.currentTime : player.displayTime.value
    link.publish(message(time, sharedClock()))
  }

  // The item goes out before any state that names it.
  watch(() => player.item(), item => link.publishItem(item), { immediate: true })
  watch(
    [stage.hasAudio, player.playing, player.duration, player.ended, player.showLyrics, stage.live, link.screen,
      settings.endView, settings.offsetMs, settings.look, () => itemKey(player.item().ref), () => player.rendition()],
    () => publish(),
    { deep: true },
  )

  let resync: ReturnType<typeof setInterval> | undefined
  let boundTo: HTMLAudioElement | null = null
  onMounted(() => {
    boundTo = player.audio.value
    for (const name of ELEMENT_EVENTS) boundTo?.addEventListener(name, publish)
    resync = setInterval(() => {
      if (player.playing.value) publish()
    }, RESYNC_MS)
    publish()
  })

  onBeforeUnmount(() => {
    for (const name of ELEMENT_EVENTS) boundTo?.removeEventListener(name, publish)
    clearInterval(resync)
    // The projection keeps the item's end view until the next one opens; on the console what
    // follows is the next live item or the rest view, which the console sends itself.
    if (player.consoleLive) return
    left = true
    touch()
    publish()
  })

  return { link, message, publish, touch }
}
