// The hymn page of a hymn in today's plan: its place in the order and its neighbours (as for any
// item: usePlanNeighbours), the verses chosen for it, and what happens when it is over.
// The chosen verses are sung by seeking the track across the parts left out; the stage record
// returned here points those parts at no verse, so they are never drawn even mid-seek.
import { computed, ref, watch, type Ref } from 'vue'
import type { Hymn, WordCue } from '~/utils/catalogue'
import { hymnRef } from '~/utils/hymnItem'
import { buildSeekPlan, filterSequence, followSeekPlan } from '~/utils/seekPlan'
import { wholeHymn, type PlanEntry } from '~/utils/servicePlan'
import { usePlanNeighbours } from './usePlanNeighbours'
import { useServicePlan } from './useServicePlan'

export interface PlannedPlayer {
  hymn: () => Hymn
  cues: () => readonly WordCue[] | null | undefined
  /** The time the stage follows; written every frame while the track plays. */
  displayTime: Ref<number>
  playing: Ref<boolean>
  ended: Ref<boolean>
  seek: (time: number) => void
  setPlaying: (value: boolean) => void
  /** The console's live player: the console moves the preview through the plan, not this page. */
  consoleLive?: boolean
}

export function usePlannedHymn(player: PlannedPlayer) {
  const servicePlan = useServicePlan()
  const { position, positionLabel, openPrevious, openNext } = usePlanNeighbours(() => hymnRef(player.hymn().id), { consoleLive: player.consoleLive })
  const entry = computed<PlanEntry | null>(() => (position.value ? servicePlan.plan.value.entries[position.value.index]! : null))

  const seekPlan = computed(() => {
    const chosen = entry.value
    if (!chosen || wholeHymn(chosen)) return null
    return buildSeekPlan(player.hymn(), player.cues(), chosen)
  })
  /** The record the stage draws: parts left out point at no verse. */
  const stageHymn = computed(() => filterSequence(player.hymn(), seekPlan.value))

  /** The plan's hymn is over: the page offers the next one instead of leaving. */
  const finished = ref(false)

  // --- the chosen verses ---------------------------------------------------------------

  let segment = 0
  watch(seekPlan, () => { segment = 0 })

  watch(player.displayTime, (t) => {
    const plan = seekPlan.value
    if (!plan || finished.value) return
    const step = followSeekPlan(plan, segment, t)
    segment = step.segment
    if (step.end) {
      player.setPlaying(false)
      player.ended.value = true
      return
    }
    if (step.seekTo !== undefined) {
      player.seek(step.seekTo)
      player.displayTime.value = step.seekTo
    }
  })

  // Playing again after the chosen verses are over starts them from the top.
  watch(player.playing, (now) => {
    if (!now || !finished.value) return
    finished.value = false
    const first = seekPlan.value?.segments[0]
    if (first && player.displayTime.value > (seekPlan.value?.segments.at(-1)?.to ?? Number.POSITIVE_INFINITY) - 0.5) {
      segment = 0
      player.seek(first.from)
      player.displayTime.value = first.from
    }
  })

  /** Called at the end of the track (or of the chosen verses); true when the plan takes over. */
  function onEnd(): boolean {
    if (!position.value) return false
    finished.value = true
    return true
  }

  return {
    position,
    positionLabel,
    entry,
    seekPlan,
    stageHymn,
    finished,
    openPrevious,
    openNext,
    onEnd,
  }
}

export type PlannedHymn = ReturnType<typeof usePlannedHymn>
