// The operator's side of the network companion (desktop program only): the host's state (on or
// off, address, paired devices, pairing requests), the operator's answers, the stage messages
// forwarded to the devices as the projection gets them, the companion's context (plan, note)
// and the presses of control devices, carried out by whichever page owns them.
//
//   const companion = useCompanion()
//   await companion.setEnabled(true)
//   useCompanionPresses({ nextPart: () => run('nextPart') })   // a page that owns an action
import { computed, watch } from 'vue'
import { useState } from '#imports'
import {
  isCompanionAction, type BroadcastDevice, type CompanionContext, type CompanionPress,
  type CompanionRole, type CompanionState,
} from '~/utils/companion'
import { invoke, isDesktopHost, listen, type HostEvent } from '~/utils/host'
import { indexOfItem } from '~/utils/servicePlan'
import contract from '../../contract/host.json'
import { pressOwner, type PressHandlers } from './useCompanionPresses'
import { useProjectionLink } from './useProjectionLink'
import { useServicePlan } from './useServicePlan'
import { useStageSettings } from './useStageSettings'

const OFF: CompanionState = { enabled: false, port: 8765, addresses: [], error: '', offerPort: null, pending: [], devices: [] }

let started = false

export function useCompanion() {
  const state = useState<CompanionState>('companion-state', () => OFF)
  const note = useState<string>('companion-note', () => '')
  const failure = useState<string>('companion-failure', () => '')
  const link = useProjectionLink()
  const plan = useServicePlan()
  const settings = useStageSettings()

  const context = computed<CompanionContext>(() => ({
    type: 'context',
    plan: plan.entries.value.map(e => ({ label: e.label, title: e.title })),
    current: link.last.value.item ? indexOfItem(plan.plan.value, link.last.value.item) : -1,
    lyricsOnly: settings.lyricsOnly.value,
    note: note.value,
  }))

  async function call<T>(run: () => Promise<T>): Promise<T | null> {
    try {
      failure.value = ''
      return await run()
    }
    catch (error) {
      failure.value = typeof error === 'string' ? error : String(error)
      return null
    }
  }
  const apply = async (run: () => Promise<CompanionState>) => {
    const next = await call(run)
    if (next) state.value = next
  }

  function send(message: Record<string, unknown>) {
    if (state.value.enabled) void invoke('publish_companion', { message }).catch((e: unknown) => console.warn('[useCompanion]', e))
  }

  // Presses nobody on the page owns: lyrics only, and black or blank over whatever the wall has.
  const defaults: PressHandlers = {
    toggleLyricsOnly: () => settings.setLyricsOnly(!settings.lyricsOnly.value),
    toggleBlack: () => reScreen('black'),
    toggleBlank: () => reScreen('blank'),
  }
  function reScreen(screen: 'black' | 'blank') {
    link.screen.value = link.screen.value === screen ? 'normal' : screen
    const { seq: _seq, ...last } = link.last.value
    link.publish({ ...last, screen: link.screen.value, changedAt: performance.timeOrigin + performance.now() })
  }

  function pressed(event: HostEvent<CompanionPress>) {
    const action = event.payload?.action
    if (!isCompanionAction(action)) return
    const handler = pressOwner(action) ?? defaults[action]
    handler?.()
  }

  /** Once per page load, in the operator's window: events, the state, forwarding. */
  async function start() {
    if (started || !isDesktopHost()) return
    started = true
    await listen<CompanionState>(contract.companionEvent, (event) => { state.value = event.payload })
    await listen<CompanionPress>(contract.companionPressEvent, pressed)
    link.follow(message => send(message as unknown as Record<string, unknown>))
    const ready = (on: boolean) => {
      if (!on) return
      // A device that connects is sent the latest of each at once, by the host.
      send({ type: 'item', item: link.lastItem.value })
      send(link.last.value as unknown as Record<string, unknown>)
      send(context.value as unknown as Record<string, unknown>)
    }
    watch(() => state.value.enabled, ready)
    // Sent when it says something new, not with every state that recomputes it.
    watch(() => JSON.stringify(context.value), () => send(context.value as unknown as Record<string, unknown>))
    await apply(() => invoke('get_companion'))
    ready(state.value.enabled)
  }

  return {
    state,
    note,
    failure,
    start,
    setEnabled: (on: boolean, port = state.value.port) =>
      apply(() => (on ? invoke('enable_companion', { port }) : invoke('disable_companion'))),
    allow: (requestId: string, role: CompanionRole) => apply(() => invoke('allow_companion_device', { requestId, role })),
    refuse: (requestId: string) => apply(() => invoke('refuse_companion_device', { requestId })),
    remove: (deviceId: string) => apply(() => invoke('remove_companion_device', { deviceId })),
    broadcastDevice: () => call<BroadcastDevice>(() => invoke('add_broadcast_device')),
    setNote: (text: string) => { note.value = text.trim().slice(0, 300) },
  }
}
