// The network companion as the operator's page and the companion pages see it: the host's state
// (address, devices, pairing requests), the presses a control device sends, the addresses to
// type or scan, and the texts of the operator's screen. Pure: no Vue, no window.

export type CompanionRole = 'control' | 'view'

/** A press a control device may send; the operator's page carries it out and publishes the result. */
export type CompanionAction =
  | 'nextPart'
  | 'previousPart'
  | 'nextItem'
  | 'previousItem'
  | 'toggleBlack'
  | 'toggleBlank'
  | 'toggleLyricsOnly'

const COMPANION_ACTIONS: readonly CompanionAction[] = [
  'nextPart', 'previousPart', 'nextItem', 'previousItem', 'toggleBlack', 'toggleBlank', 'toggleLyricsOnly',
]

export interface CompanionPending {
  id: string
  name: string
  /** Four digits, shown on the phone and on the operator's screen. */
  code: string
  /** What the page that asks is for; the operator may choose otherwise. */
  role: CompanionRole
}

export interface CompanionDevice {
  id: string
  name: string
  role: CompanionRole
  /** ms since the epoch. */
  lastSeen: number
  connected: boolean
}

export interface CompanionState {
  enabled: boolean
  port: number
  /** This machine's addresses on the church's network, best first. */
  addresses: string[]
  /** Why the server is not on, when it should be ("El puerto 8765 está ocupado por otro programa."). */
  error: string
  /** A free port to offer instead, when the chosen one is taken. */
  offerPort: number | null
  pending: CompanionPending[]
  devices: CompanionDevice[]
}

export interface CompanionPress {
  action: CompanionAction
  device: string
  name: string
}

export interface BroadcastDevice {
  deviceId: string
  token: string
}

export const ROLE_LABELS: Record<CompanionRole, string> = { control: 'Control', view: 'Solo ver' }

export function isCompanionAction(value: unknown): value is CompanionAction {
  return (COMPANION_ACTIONS as readonly unknown[]).includes(value)
}

/** "4719" → "4 7 1 9": read aloud digit by digit. */
export function spacedCode(code: string): string {
  return code.split('').join(' ')
}

/** "Teléfono del director quiere conectarse (código 4 7 1 9)" */
export function pairingQuestion(request: Pick<CompanionPending, 'name' | 'code'>): string {
  return `${request.name} quiere conectarse (código ${spacedCode(request.code)})`
}

/** The address a phone opens: "http://192.168.1.10:8765". */
export function companionOrigin(address: string, port: number): string {
  const host = address.includes(':') ? `[${address}]` : address
  return `http://${host}:${port}`
}

// --- what the devices are sent ----------------------------------------------------------------

/** What the companion pages know beside the stage: the plan, the live item's place, the note. */
export interface CompanionContext {
  type: 'context'
  /** Today's plan, as the operator's list names its entries. */
  plan: { label: string, title: string }[]
  /** Index of the live item in the plan, -1 when it is not in it. */
  current: number
  lyricsOnly: boolean
  /** The operator's message to the platform ("Repetir el coro"); '' for none. */
  note: string
}

export function emptyContext(): CompanionContext {
  return { type: 'context', plan: [], current: -1, lyricsOnly: false, note: '' }
}

const MAX_PLAN = 500
const MAX_NOTE = 300

/** A context message read from a frame, or null when it is not one. */
export function readContext(data: unknown): CompanionContext | null {
  if (!data || typeof data !== 'object') return null
  const m = data as Record<string, unknown>
  if (m.type !== 'context' || !Array.isArray(m.plan) || m.plan.length > MAX_PLAN) return null
  const plan = m.plan.filter((e): e is { label: string, title: string } =>
    !!e && typeof e === 'object' && typeof (e as { label?: unknown }).label === 'string'
    && typeof (e as { title?: unknown }).title === 'string')
  if (plan.length !== m.plan.length || !Number.isInteger(m.current) || typeof m.lyricsOnly !== 'boolean') return null
  if (typeof m.note !== 'string' || m.note.length > MAX_NOTE) return null
  const current = (m.current as number) >= -1 && (m.current as number) < plan.length ? m.current as number : -1
  return { type: 'context', plan: plan.map(e => ({ label: e.label, title: e.title })), current, lyricsOnly: m.lyricsOnly, note: m.note }
}

/** One frame of the live connection: a message of the operator's page, stamped with the host's clock. */
export interface DeviceFrame {
  type: 'state' | 'item' | 'context'
  hostTime: number
  message: unknown
}

/** The host's frame, or null for anything else (the device's own "hello" is read apart). */
export function readDeviceFrame(text: string): DeviceFrame | null {
  let data: unknown
  try {
    data = JSON.parse(text)
  }
  catch {
    return null
  }
  if (!data || typeof data !== 'object') return null
  const f = data as Record<string, unknown>
  if ((f.type !== 'state' && f.type !== 'item' && f.type !== 'context') || typeof f.hostTime !== 'number') return null
  return { type: f.type, hostTime: f.hostTime, message: f.message }
}

/**
 * How far this device's clock is behind the host's, from the frames seen so far: the smallest
 * difference is the one least delayed on the way.
 */
export function clockOffset(previous: number | null, hostTime: number, receivedAt: number): number {
  const offset = hostTime - receivedAt
  return previous === null ? offset : Math.max(previous, offset)
}

// --- the broadcast overlay ---------------------------------------------------------------------

export type OverlayStyle = 'tercio' | 'grande' | 'contorno' | 'arriba'

/** The overlay's presets: size, place and outline of the lines over the camera picture. */
export const OVERLAY_STYLES: readonly { value: OverlayStyle, label: string }[] = [
  { value: 'tercio', label: 'Tercio inferior, con franja' },
  { value: 'grande', label: 'Tercio inferior, letra grande' },
  { value: 'contorno', label: 'Tercio inferior, solo contorno' },
  { value: 'arriba', label: 'Arriba, con franja' },
]

export function overlayStyle(value: unknown): OverlayStyle {
  return OVERLAY_STYLES.find(s => s.value === value)?.value ?? 'tercio'
}

/**
 * What a broadcast source opens: the overlay with its style, and its token after "#", which the
 * browser never sends in a request (the page hands it to its connection itself).
 */
export function broadcastUrl(address: string, port: number, token: string, style: OverlayStyle): string {
  return `${companionOrigin(address, port)}/superposicion?estilo=${style}#t=${encodeURIComponent(token)}`
}

/** The token of an address's "#t=…", or null. */
export function tokenFromHash(hash: string): string | null {
  const token = new URLSearchParams(hash.replace(/^#/, '')).get('t')
  return token && /^[\w-]{20,100}$/.test(token) ? token : null
}

/** "Conectado ahora", "Visto hace 5 min", "Visto el 3/1 a las 10:15", "Nunca conectado". */
export function lastSeenText(device: Pick<CompanionDevice, 'connected' | 'lastSeen'>, now: number): string {
  if (device.connected) return 'Conectado ahora'
  if (!device.lastSeen) return 'Nunca conectado'
  const minutes = Math.floor((now - device.lastSeen) / 60000)
  if (minutes < 1) return 'Visto hace un momento'
  if (minutes < 60) return `Visto hace ${minutes} min`
  const at = new Date(device.lastSeen)
  const hh = String(at.getHours()).padStart(2, '0')
  const mm = String(at.getMinutes()).padStart(2, '0')
  if (minutes < 24 * 60) return `Visto a las ${hh}:${mm}`
  return `Visto el ${at.getDate()}/${at.getMonth() + 1} a las ${hh}:${mm}`
}
