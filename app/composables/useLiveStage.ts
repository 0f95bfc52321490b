// Live control of the hymn page: the operator's keys, the parts stepped with or without a track,
// black and blank screens, and the state published to the projection. The player hands over its
// element and the refs it keeps; this composable never starts or stops anything except through
// the player's own seek and setPlaying.
import { computed, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import type { Hymn, Rendition } from '~/utils/catalogue'
import {
  applyLiveAction,
  firstTextLine,
  INITIAL_LIVE_STATE,
  liveKeyAction,
  scenePart,
  stageScene,
  type KeyTarget,
  type LiveAction,
  type LiveState,
  type StageMessage,
} from '~/utils/liveStage'
import { stepItem } from '~/utils/lyrics'
import { sharedClock, useProjectionLink } from './useProjectionLink'
import { useStageSettings } from './useStageSettings'

export interface LivePlayer {
  hymn: () => Hymn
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
  /** Sequence steps not sung today (verses left out of the service plan). */
  hidden?: () => number[]
}

// While a track plays the projection runs the clock itself; this corrects the drift.
const RESYNC_MS = 1000

/** What a key was typed into: fields keep their keys, sliders their arrows. */
export function keyTarget(target: EventTarget | null): KeyTarget {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return 'other'
  if (target.isContentEditable || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return 'text'
  if (target instanceof HTMLInputElement) {
    if (target.type === 'range') return 'slider'
    return ['button', 'checkbox', 'radio', 'submit', 'reset', 'color', 'file', 'image'].includes(target.type) ? 'other' : 'text'
  }
  const role = target.getAttribute('role')
  if (role === 'slider') return 'slider'
  if (role === 'textbox' || role === 'searchbox' || role === 'combobox' || role === 'spinbutton') return 'text'
  return 'other'
}

// A menu, popover or dialog open on the page owns the keyboard (Esc closes it, not the page).
export function overlayOpen(): boolean {
  return document.querySelector('[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]') !== null
}

export function useLiveStage(player: LivePlayer) {
  const link = useProjectionLink()
  const settings = useStageSettings()
  const live = ref<LiveState>({ ...INITIAL_LIVE_STATE })
  const helpOpen = ref(false)
  const left = ref(false)
  let changedAt = sharedClock()

  const hasAudio = computed(() => !settings.lyricsOnly.value && !player.loadError.value)
  const steps = computed(() => player.hymn().sequence ?? [])

  function message(time: number, sampledAt: number): Omit<StageMessage, 'seq'> {
    const el = player.audio.value
    return {
      type: 'state',
      hymnId: player.hymn().id,
      rendition: player.rendition(),
      time,
      sampledAt,
      playing: hasAudio.value && player.playing.value && el !== null && !el.paused && !left.value,
      duration: player.duration.value,
      manual: !hasAudio.value,
      part: live.value.part,
      titleCard: live.value.titleCard,
      screen: link.screen.value,
      ended: player.ended.value || left.value,
      endView: settings.endView.value,
      offsetMs: settings.offsetMs.value,
      plain: !player.showLyrics.value,
      look: settings.look.value,
      hidden: player.hidden?.() ?? [],
      changedAt,
    }
  }

  // The operator's own stage: the wall itself when no projection is open; beside one it keeps
  // the words on screen and the preview shows the wall.
  const current = computed(() => ({ ...message(player.displayTime.value, 0), seq: 0 }))
  const scene = computed(() => stageScene(current.value, player.displayTime.value, { ignoreScreen: link.open.value }))
  const wallScene = computed(() => stageScene(current.value, player.displayTime.value))

  /** The first line of the part after the one on screen, or '' at the last part. */
  const nextLine = computed(() => {
    const at = scenePart(stageScene(current.value, player.displayTime.value, { ignoreScreen: true }), steps.value)
    if (at === null) return ''
    const item = stepItem(player.hymn(), at + 1, player.duration.value)
    return item ? firstTextLine(item.content) : ''
  })

  function publish() {
    const el = player.audio.value
    const time = el && hasAudio.value ? el.currentTime : player.displayTime.value
    link.publish(message(time, sharedClock()))
  }

  function run(action: LiveAction) {
    const out = applyLiveAction({ ...live.value, screen: link.screen.value }, action, {
      hasAudio: hasAudio.value,
      steps: steps.value,
      time: player.audio.value?.currentTime ?? player.displayTime.value,
      offsetMs: settings.offsetMs.value,
      hidden: player.hidden?.() ?? [],
    })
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
        player.back()
        break
      case 'help':
        helpOpen.value = true
        break
      case 'none':
        break
    }
    publish()
  }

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
    // Full screen takes Esc for itself.
    if (action === 'back' && document.fullscreenElement) return
    event.preventDefault()
    changedAt = event.timeStamp > 0 ? performance.timeOrigin + event.timeStamp : sharedClock()
    run(action)
  }

  // --- publishing --------------------------------------------------------------------

  watch(
    [hasAudio, player.playing, player.duration, player.ended, player.showLyrics, live, link.screen,
      settings.endView, settings.offsetMs, settings.look, () => player.hymn().id, () => player.rendition(),
      () => player.hidden?.()],
    () => publish(),
    { deep: true },
  )

  const elementEvents = ['seeked', 'playing', 'pause', 'waiting', 'ratechange', 'loadedmetadata']
  let resync: ReturnType<typeof setInterval> | undefined
  let boundTo: HTMLAudioElement | null = null

  // Without a track the operator steps by hand; with one again, the track leads.
  watch(() => settings.lyricsOnly.value, (on) => {
    if (on) player.setPlaying(false)
  })

  onMounted(() => {
    window.addEventListener('keydown', onKeydown)
    boundTo = player.audio.value
    for (const name of elementEvents) boundTo?.addEventListener(name, publish)
    resync = setInterval(() => {
      if (player.playing.value) publish()
    }, RESYNC_MS)
    publish()
  })

  onBeforeUnmount(() => {
    window.removeEventListener('keydown', onKeydown)
    for (const name of elementEvents) boundTo?.removeEventListener(name, publish)
    clearInterval(resync)
    // The projection keeps the hymn's end view until the next hymn opens.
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
