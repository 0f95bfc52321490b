// The operator's console while the projection is open: the item on the wall ("En vivo") and the one
// being prepared ("Vista previa"), shared by every page. Opening an item (search, card, keypad,
// plan, recent) puts it in the preview; "Proyectar" sends it live, where its player (LiveSlot, above
// the pages) plays it and the wall follows it whatever page the operator is on. Without a
// projection, or with "Abrir en vivo directamente", an opened item's page is the stage as before.
//
//   const session = useLiveSession()
//   session.consoleOn.value     // the console is up
//   session.open(ref)           // what opening an item does
//   session.project()           // "Proyectar": the preview goes live
//   session.snapshot()/restore() // the console as it stands, to take up again after a crash
import { computed, ref, shallowRef, type ComputedRef, type Ref } from 'vue'
import { useState } from '#imports'
import type { ConsoleSnapshot, LiveStart } from '~/utils/consoleResume'
import type { LiveAction, LiveState } from '~/utils/liveStage'
import type { ItemRef, StageItem } from '~/utils/presentationItem'
import type { StageScene } from '~/utils/stageMessage'
import { useProjectionLink } from './useProjectionLink'
import { useStageSettings } from './useStageSettings'

/** What the live item's player lends the console while it is live. */
export interface LivePlayerControls {
  item: ComputedRef<StageItem>
  /** The step on the wall, -1 for the title card, null when nothing of the item shows. */
  step: ComputedRef<number | null>
  wallScene: ComputedRef<StageScene>
  nextLine: ComputedRef<string>
  time: Ref<number>
  duration: Ref<number>
  playing: Ref<boolean>
  ended: Ref<boolean>
  hasAudio: ComputedRef<boolean>
  /** The item carries a recording, whether or not this machine can sound it. */
  hasTrack: ComputedRef<boolean>
  /** The track could not be loaded: the parts are stepped by hand. */
  loadError: Ref<boolean>
  /** What the operator has set on the stage beside the track (the part without one, the title card). */
  live: Readonly<Ref<LiveState>>
  selectStep: (step: number) => void
  run: (action: LiveAction) => void
  seek: (time: number) => void
}

export interface LiveEntry {
  ref: ItemRef
  /** Set when the player takes over an item that was already playing (the projection opened mid-item). */
  start: LiveStart | null
}

// The live player's controls: one at a time, lent by whoever plays the live item.
const controls = shallowRef<LivePlayerControls | null>(null)
// Item pages whose own player is the stage now (without the console): they answer the wall's keys.
const pageStages = ref(0)

export function useLiveSession() {
  const link = useProjectionLink()
  const settings = useStageSettings()
  const live = useState<LiveEntry | null>('console-live', () => null)
  const preview = useState<ItemRef | null>('console-preview', () => null)
  const liveSerial = useState<number>('console-live-serial', () => 0)
  const handover = useState<LiveEntry | null>('console-handover', () => null)

  const consoleOn = computed(() => link.open.value && !settings.directLive.value)

  return {
    consoleOn,
    live,
    liveSerial,
    preview,
    controls,
    pageStages,
    /** What opening an item does on the console: it goes into the preview, silent. */
    openInPreview(ref: ItemRef) {
      preview.value = ref
    },
    /** "Proyectar": the preview goes live; the wall changes and its track starts. */
    project(ref: ItemRef | null = preview.value, start: LiveStart | null = null) {
      if (!ref) return
      liveSerial.value++
      live.value = { ref, start }
    },
    /** "Detener": the live item's sound stops and it leaves the wall, which goes to rest. */
    stop() {
      live.value = null
    },
    /** The console went away with `ref` live: its page picks the track up where it stood. */
    handOver(ref: ItemRef, start: LiveStart | null) {
      handover.value = { ref, start }
    },
    /** Where the page of `ref` starts its track: the console's, once, or from the top. */
    takeHandover(ref: ItemRef): LiveStart | null {
      const given = handover.value
      if (!given || given.ref.kind !== ref.kind || given.ref.id !== ref.id) return null
      handover.value = null
      return given.start
    },
    snapshot(): ConsoleSnapshot {
      const lent = controls.value
      const on = live.value
      return {
        live: on ? { ref: { ...on.ref }, start: lent ? { time: lent.time.value, playing: lent.playing.value, live: { ...lent.live.value } } : on.start } : null,
        preview: preview.value ? { ...preview.value } : null,
        screen: link.screen.value,
      }
    },
    /** The console as a snapshot had it: the live item picks up where its track stood. */
    restore(saved: ConsoleSnapshot) {
      preview.value = saved.preview
      link.screen.value = saved.screen
      if (saved.live) {
        liveSerial.value++
        live.value = { ref: saved.live.ref, start: saved.live.start }
      }
    },
    lend(lent: LivePlayerControls) {
      controls.value = lent
      return () => {
        if (controls.value === lent) controls.value = null
      }
    },
  }
}
