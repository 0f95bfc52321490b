// Live control of the item on the stage: the operator's keys, the parts stepped with or without a
// track, black and blank screens, and the item and state published to the projection. The player
// hands over its element and the refs it keeps; this composable never starts or stops anything
// except through the player's own seek and setPlaying.
import { computed, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import type { Rendition } from '~/utils/catalogue'
import {
  applyLiveAction,
  followTrack,
  INITIAL_LIVE_STATE,
  leads,
  liveKeyAction,
  selectStep,
  type LiveAction,
  type LiveContext,
  type LiveState,
} from '~/utils/liveStage'
import { keyTarget, overlayOpen } from '~/utils/keyTarget'
import { isTimed, itemKey, itemLine, shownStep, type PresentationItem } from '~/utils/presentationItem'
import { scenePart, stageScene, type StageMessage } from '~/utils/stageMessage'
import { useCompanionPresses } from './useCompanionPresses'
import { useLiveSession } from './useLiveSession'
import { sharedClock, useProjectionLink } from './useProjectionLink'
import { useStageSettings } from './useStageSettings'

export interface LivePlayer {
  /** The item on the stage, its left-out steps showing no words. */
  item: () => PresentationItem
  rendition: () => Rendition
  audio: Ref<HTMLAudioElement | null>
  displayTime: Ref<number>
  duration: Ref<number>
  playing: Ref<boolean>
  ended: Ref<boolean>
  loadError: Ref<boolean>
  showLyrics: Ref<boolean>
  seek: (time: number) => void
  setPlaying: (value: boolean) => void
  back: () => void
  /** The console's live player (LiveSlot): it lends its controls, and Esc never leaves or stops it. */
  consoleLive?: boolean
}

// While a track plays the projection runs the clock itself; this corrects the drift.
const RESYNC_MS = 1000

export function useLiveStage(player: LivePlayer) {
  const link = useProjectionLink()
  const settings = useStageSettings()
  const session = useLiveSession()
  const live = ref<LiveState>({ ...INITIAL_LIVE_STATE })
  const helpOpen = ref(false)
  const left = ref(false)
  let changedAt = sharedClock()

  const hasAudio = computed(() => !settings.lyricsOnly.value && !player.loadError.value && player.item().audio !== null)
  const untimed = computed(() => !isTimed(player.item()))
  const steps = computed(() => player.item().steps)
  const context = (): LiveContext => ({
    hasAudio: hasAudio.value,
    untimed: untimed.value,
    steps: steps.value,
    time: player.audio.value?.currentTime ?? player.displayTime.value,
    offsetMs: settings.offsetMs.value,
  })

  function message(time: number, sampledAt: number): Omit<StageMessage, 'seq'> {
    const el = player.audio.value
    return {
      type: 'state',
      item: player.item().ref,
      rendition: player.rendition(),
      time,
      sampledAt,
      playing: hasAudio.value && player.playing.value && el !== null && !el.paused && !left.value,
      duration: player.duration.value,
      manual: !leads({ hasAudio: hasAudio.value, untimed: untimed.value }),
      part: live.value.part,
      titleCard: live.value.titleCard,
      screen: link.screen.value,
      ended: player.ended.value || left.value,
      endView: settings.endView.value,
      offsetMs: settings.offsetMs.value,
      plain: !player.showLyrics.value,
      look: settings.look.value,
      changedAt,
    }
  }

  // The operator's own stage: the wall itself when no projection is open; beside one it keeps
  // the words on screen and the preview shows the wall.
  const current = computed(() => ({ ...message(player.displayTime.value, 0), seq: 0 }))
  const scene = computed(() => stageScene(current.value, player.displayTime.value, { ignoreScreen: link.open.value }))
  const wallScene = computed(() => stageScene(current.value, player.displayTime.value))

  /** The step the operator's stage shows (-1 the title card), null when none. */
  const shownNow = computed(() => scenePart(stageScene(current.value, player.displayTime.value, { ignoreScreen: true }), steps.value))

  /** The first line of the next part that is shown, or '' at the last. */
  const nextLine = computed(() => {
    const at = shownNow.value
    if (at === null) return ''
    const next = shownStep(player.item(), at, 1)
    return next === null ? '' : itemLine(player.item(), next)
  })

  function publish() {
    const el = player.audio.value
    const time = el && hasAudio.value ? el.currentTime : player.displayTime.value
    link.publish(message(time, sharedClock()))
  }

  function run(action: LiveAction) {
    apply(applyLiveAction({ ...live.value, screen: link.screen.value }, action, context()))
  }

  function apply(out: ReturnType<typeof applyLiveAction>) {
    changedAt = sharedClock()
    const { screen, ...rest } = out.state
    live.value = { ...rest, screen }
    link.screen.value = screen
    switch (out.effect.kind) {
      case 'seek':
        player.seek(out.effect.time)
        player.displayTime.value = out.effect.time
        break
      case 'togglePlay':
        player.setPlaying(!player.playing.value)
        break
      case 'back':
        // On the console Esc is a clicker's stray key: the live item stays.
        if (!player.consoleLive) player.back()
        break
      case 'help':
        helpOpen.value = true
        break
      case 'none':
        break
    }
    publish()
  }

  // A control phone steps the parts and darkens the wall as these keys do.
  useCompanionPresses({
    nextPart: () => run('nextPart'),
    previousPart: () => run('previousPart'),
    toggleBlack: () => run('toggleBlack'),
    toggleBlank: () => run('toggleBlank'),
  })

  function onKeydown(event: KeyboardEvent) {
    if (event.defaultPrevented || event.isComposing || helpOpen.value || overlayOpen()) return
    const action = liveKeyAction({
      key: event.key,
      ctrlKey: event.ctrlKey,
      altKey: event.altKey,
      metaKey: event.metaKey,
      target: keyTarget(event.target),
    })
    if (!action) return
    // Full screen takes Esc for itself; on the console Esc stays the page's (it clears the search).
    if (action === 'back' && (document.fullscreenElement || player.consoleLive)) return
    event.preventDefault()
    changedAt = event.timeStamp > 0 ? performance.timeOrigin + event.timeStamp : sharedClock()
    run(action)
  }

  // --- publishing --------------------------------------------------------------------

  // The item goes out before any state that names it.
  watch(() => player.item(), item => link.publishItem(item), { immediate: true })
  watch(
    [hasAudio, player.playing, player.duration, player.ended, player.showLyrics, live, link.screen,
      settings.endView, settings.offsetMs, settings.look, () => itemKey(player.item().ref), () => player.rendition()],
    () => publish(),
    { deep: true },
  )

  // A title card put up over one part gives way once the track sings the next.
  watch(player.displayTime, () => {
    const next = followTrack(live.value, context())
    if (next !== live.value) {
      changedAt = sharedClock()
      live.value = next
    }
  })

  const elementEvents = ['seeked', 'playing', 'pause', 'waiting', 'ratechange', 'loadedmetadata']
  let resync: ReturnType<typeof setInterval> | undefined
  let boundTo: HTMLAudioElement | null = null

  // Without a track the operator steps by hand; with one again, the track leads.
  watch(() => settings.lyricsOnly.value, (on) => {
    if (on) player.setPlaying(false)
  })

  let giveBack = () => {}
  onMounted(() => {
    if (!player.consoleLive) {
      session.pageStages.value++
      giveBack = () => { session.pageStages.value-- }
    }
    else {
      giveBack = session.lend({
        item: computed(() => player.item()),
        step: shownNow,
        wallScene,
        nextLine,
        time: player.displayTime,
        duration: player.duration,
        playing: player.playing,
        ended: player.ended,
        hasAudio,
        loadError: player.loadError,
        selectStep: step => apply(selectStep({ ...live.value, screen: link.screen.value }, step, context())),
        run,
        seek: player.seek,
      })
    }
    window.addEventListener('keydown', onKeydown)
    boundTo = player.audio.value
    for (const name of elementEvents) boundTo?.addEventListener(name, publish)
    resync = setInterval(() => {
      if (player.playing.value) publish()
    }, RESYNC_MS)
    publish()
  })

  onBeforeUnmount(() => {
    giveBack()
    window.removeEventListener('keydown', onKeydown)
    for (const name of elementEvents) boundTo?.removeEventListener(name, publish)
    clearInterval(resync)
    // The projection keeps the hymn's end view until the next hymn opens; on the console what
    // follows is the next live item or the rest view, which the console sends itself.
    if (player.consoleLive) return
    left.value = true
    changedAt = sharedClock()
    publish()
  })

  return {
    settings,
    link,
    live,
    hasAudio,
    helpOpen,
    setHelpOpen: (open: boolean) => { helpOpen.value = open },
    scene,
    wallScene,
    nextLine,
    run,
  }
}

export type LiveStage = ReturnType<typeof useLiveStage>
