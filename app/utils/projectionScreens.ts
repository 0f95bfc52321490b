// What the desktop host says about the projection window and the monitors it may fill, read
// defensively, and how a monitor is named in the menu. No Vue, no window.
import contract from '../../contract/host.json'

export interface ScreenInfo {
  /** 1, 2, … as "Identificar pantallas" shows them. */
  number: number
  /** The output's name ("HDMI-1"); a choice is remembered by it. */
  connector: string
  model: string
  width: number
  height: number
  /** The operator's window is on this monitor. */
  operator: boolean
}

export interface ProjectionState {
  open: boolean
  /** Connector of the monitor the window fills; "" for an ordinary window. */
  monitor: string
  /** The operator's choice; "" for the default. */
  chosen: string
  monitors: ScreenInfo[]
}

export const PROJECTION_EVENT = contract.projectionEvent

/** Local storage key of the chosen monitor's connector. */
export const SCREEN_CHOICE_KEY = 'orvela-proyeccion-pantalla'

export function closedProjection(): ProjectionState {
  return { open: false, monitor: '', chosen: '', monitors: [] }
}

function readScreen(value: unknown): ScreenInfo | null {
  if (!value || typeof value !== 'object') return null
  const v = value as Record<string, unknown>
  if (typeof v.connector !== 'string' || v.connector === '') return null
  const count = (n: unknown) => (typeof n === 'number' && Number.isFinite(n) && n >= 0 ? Math.round(n) : 0)
  return {
    number: count(v.number),
    connector: v.connector,
    model: typeof v.model === 'string' ? v.model : '',
    width: count(v.width),
    height: count(v.height),
    operator: v.operator === true,
  }
}

/** The host's answer or event payload; anything unreadable is a closed projection. */
export function readProjectionState(value: unknown): ProjectionState {
  if (!value || typeof value !== 'object') return closedProjection()
  const v = value as Record<string, unknown>
  const monitors = Array.isArray(v.monitors) ? v.monitors.map(readScreen).filter((m): m is ScreenInfo => m !== null) : []
  return {
    open: v.open === true,
    monitor: typeof v.monitor === 'string' ? v.monitor : '',
    chosen: typeof v.chosen === 'string' ? v.chosen : '',
    monitors,
  }
}

/** "2 · HDMI-1 · 1920 × 1080", with the model before the connector when the display names one. */
export function screenLabel(screen: ScreenInfo): string {
  const name = screen.model && screen.model !== screen.connector ? `${screen.model} (${screen.connector})` : screen.connector
  const size = screen.width > 0 && screen.height > 0 ? ` · ${screen.width} × ${screen.height}` : ''
  return `${screen.number} · ${name}${size}`
}

/** The monitor the window goes to when opened now, as the host's rule picks it. */
export function expectedScreen(state: ProjectionState): ScreenInfo | null {
  if (state.monitors.length < 2) return null
  return state.monitors.find(m => m.connector === state.chosen)
    ?? state.monitors.find(m => !m.operator)
    ?? null
}
