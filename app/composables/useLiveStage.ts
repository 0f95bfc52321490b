// Live control of the item on the stage: the operator's keys, the parts stepped with or without a
// track, black and blank screens; what the projection is told of it is useStagePublisher's. The
// player hands over its element and the refs it keeps; this composable never starts or stops
// anything except through the player's own seek and setPlaying.
import { computed, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import type { Rendition } from '~/utils/catalogue'
import {
  applyLiveAction,
  followTrack,
  INITIAL_LIVE_STATE,
  liveKeyAction,
  selectStep,
  type LiveAction,
  type LiveContext,
  type LiveState,
} from '~/utils/liveStage'
import { keyTarget, overlayOpen } from '~/utils/keyTarget'
import { isTimed, itemLine, shownStep, type PresentationItem } from '~/utils/presentationItem'
import { scenePart, stageScene } from '~/utils/stageMessage'
import { useCompanionPresses } from './useCompanionPresses'
import { useLiveSession } from './useLiveSession'
import { useStagePublisher } from './useStagePublisher'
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
  /** The track cannot sound on this machine (no MP3 decoder): the parts are stepped by hand. */
  silent?: () => boolean
  showLyrics: Ref<boolean>
  seek: (time: number) => void
  setPlaying: (value: boolean) => void
  back: () => void
  /** The console's live player (LiveSlot): it lends its controls, and Esc never leaves or stops it. */
  consoleLive?: boolean
}

export function useLiveStage(player: LivePlayer) {
  const settings = useStageSettings()
  const session = useLiveSession()
  const live = ref<LiveState>({ ...INITIAL_LIVE_STATE })
  const helpOpen = ref(false)

  const hasAudio = computed(() => !settings.lyricsOnly.value && !player.loadError.value && !player.silent?.()
    && player.item().audio !== null)
  const untimed = computed(() => !isTimed(player.item()))
  const steps = computed(() => player.item().steps)
  const context = (): LiveContext => ({
    hasAudio: hasAudio.value,
    untimed: untimed.value,
    steps: steps.value,
    time: player.audio.value?.currentTime ?? player.displayTime.value,
    offsetMs: settings.offsetMs.value,
  })

  const { link, message, publish, touch } = useStagePublisher(player, { live, hasAudio, untimed })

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

  function run(action: LiveAction) {
    apply(applyLiveAction({ ...live.value, screen: link.screen.value }, action, context()))
  }

  function apply(out: ReturnType<typeof applyLiveAction>) {
    touch()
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
    run(action)
  }

  // A title card put up over one part gives way once the track sings the next.
  watch(player.displayTime, () => {
    const next = followTrack(live.value, context())
    if (next !== live.value) {
      touch()
      live.value = next
    }
  })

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
        hasTrack: computed(() => player.item().audio !== null),
        loadError: player.loadError,
        live,
        selectStep: step => apply(selectStep({ ...live.value, screen: link.screen.value }, step, context())),
        run,
        seek: player.seek,
      })
    }
    window.addEventListener('keydown', onKeydown)
  })

  onBeforeUnmount(() => {
    giveBack()
    window.removeEventListener('keydown', onKeydown)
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
