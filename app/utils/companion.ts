// The network companion as the operator's page and the companion pages see it: the host's state
// (address, devices, pairing requests), the presses a control device sends, the addresses to
// type or scan, and the texts of the operator's screen. Pure: no Vue, no window.

export type CompanionRole = 'control' | 'view'

interface CompanionPending {
  id: string
  name: string
  /** Four digits, shown on the phone and on the operator's screen. */
  code: string
  /** What the page that asks is for; the operator may choose otherwise. */
  role: CompanionRole
}

interface CompanionDevice {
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

export interface BroadcastDevice {
  deviceId: string
  token: string
}
