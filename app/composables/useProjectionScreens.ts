// The desktop program's projection window: opened, closed and placed by the host, which says
// whenever it opens, closes or its monitors change. The chosen monitor is remembered here by
// its connector name. Outside the desktop program this returns null.
import { computed, shallowRef } from 'vue'
import { invoke, isDesktopHost, listen } from '~/utils/host'
import { readStored, writeStored } from '~/utils/storage'
import {
  closedProjection,
  expectedScreen,
  PROJECTION_EVENT,
  readProjectionState,
  SCREEN_CHOICE_KEY,
  type ProjectionState,
} from '~/utils/projectionScreens'
import { useProjectionLink } from './useProjectionLink'

function rememberedScreen(): string {
  return readStored(SCREEN_CHOICE_KEY) ?? ''
}

function warn(error: unknown) {
  console.warn('[useProjectionScreens]', error)
}

function createScreens() {
  const state = shallowRef<ProjectionState>(closedProjection())
  const apply = (value: unknown) => { state.value = readProjectionState(value) }

  void listen(PROJECTION_EVENT, event => apply(event.payload)).catch(warn)
  void invoke('get_projection').then(apply).catch(warn)

  useProjectionLink().useOpener({
    async open() {
      apply(await invoke('open_projection', { monitor: rememberedScreen() }))
    },
    async close() {
      apply(await invoke('close_projection'))
    },
    isOpen: () => state.value.open,
  })

  return {
    state,
    /** The monitor the window fills now, or would fill if opened now. */
    target: computed(() => {
      const s = state.value
      if (s.open) return s.monitors.find(m => m.connector === s.monitor) ?? null
      return expectedScreen({ ...s, chosen: s.chosen || rememberedScreen() })
    }),
    async choose(connector: string) {
      writeStored(SCREEN_CHOICE_KEY, connector)
      apply(await invoke('choose_projection_monitor', { monitor: connector }))
    },
    async identify() {
      await invoke('identify_monitors')
    },
  }
}

let screens: ReturnType<typeof createScreens> | null = null

export function useProjectionScreens() {
  if (!isDesktopHost()) return null
  if (!screens) screens = createScreens()
  return screens
}
