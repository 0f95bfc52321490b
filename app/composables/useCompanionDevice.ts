// A companion page's side (the remote, the stage display, the overlay), in a phone's or a
// monitor's browser on the church's network: pairing once, then one live connection to the
// program that brings the operator's messages and takes this device's presses. The device keeps
// its token; the host keeps only its digest. Nothing here decides what the wall shows: a press
// goes to the operator's page and comes back as state.
import { onBeforeUnmount, onMounted, ref, shallowRef } from 'vue'
import {
  clockOffset, emptyContext, readContext, readDeviceFrame,
  type CompanionAction, type CompanionContext, type CompanionRole,
} from '~/utils/companion'
import type { StageItem } from '~/utils/presentationItem'
import { idleMessage, readItemMessage, readStageMessage, type StageMessage } from '~/utils/stageMessage'
import { readStored, writeStored } from '~/utils/storage'

export type DevicePhase =
  | 'starting'
  | 'unpaired' // asks for a name
  | 'waiting' // the code is shown, the operator decides
  | 'connecting'
  | 'live'
  | 'offline' // the program cannot be reached; tries again

interface StoredDevice { token: string, name: string, role: CompanionRole }

const STORAGE_KEY = 'orvela-dispositivo'
const RETRY_MS = [1000, 2000, 4000, 8000]
// Close codes of the host: this device was removed on the operator's screen.
const REMOVED = 4001

const NOTICES = {
  refused: 'El operador rechazó la conexión.',
  removed: 'El operador quitó este dispositivo. Puede pedir conectarse otra vez.',
  forgotten: 'Este dispositivo ya no está emparejado. Pida conectarse otra vez.',
  silenced: 'Demasiados intentos. Espere un minuto y vuelva a intentarlo.',
  unreachable: 'No se pudo llegar al programa. Revise que el control remoto esté activado.',
} as const

function readDevice(): StoredDevice | null {
  try {
    const d = JSON.parse(readStored(STORAGE_KEY) ?? 'null') as Partial<StoredDevice> | null
    if (d && typeof d.token === 'string' && typeof d.name === 'string' && (d.role === 'control' || d.role === 'view')) {
      return { token: d.token, name: d.name, role: d.role }
    }
  }
  catch { /* unreadable: pair again */ }
  return null
}

/** `wanted`: the role this page asks for; `fixedToken`: a token given in the address (the overlay). */
export function useCompanionDevice(options: { wanted: CompanionRole, fixedToken?: () => string | null }) {
  const phase = ref<DevicePhase>('starting')
  const notice = ref('')
  const code = ref('')
  const device = shallowRef<{ name: string, role: CompanionRole } | null>(null)
  const message = shallowRef<StageMessage>(idleMessage(Date.now()))
  const item = shallowRef<StageItem | null>(null)
  const context = shallowRef<CompanionContext>(emptyContext())
  /** Now on the operator's clock (ms): every frame while the track plays, every second otherwise. */
  const now = ref(Date.now())

  let offset: number | null = null
  let socket: WebSocket | null = null
  let token: string | null = null
  let attempt = 0
  let retry: ReturnType<typeof setTimeout> | undefined
  let ticker: ReturnType<typeof setInterval> | undefined
  let frame = 0
  let stopped = false

  const base = () => `ws://${window.location.host}`
  const hostNow = () => Date.now() + (offset ?? 0)

  function tick() {
    now.value = hostNow()
    frame = message.value.playing ? requestAnimationFrame(tick) : 0
  }

  function take(text: string) {
    const f = readDeviceFrame(text)
    if (!f) {
      try {
        const hello = JSON.parse(text) as { type?: string, device?: { name?: unknown, role?: unknown } }
        if (hello.type === 'hello' && typeof hello.device?.name === 'string') {
          device.value = { name: hello.device.name, role: hello.device.role === 'control' ? 'control' : 'view' }
          phase.value = 'live'
          attempt = 0
          notice.value = ''
        }
      }
      catch { /* not ours */ }
      return
    }
    offset = clockOffset(offset, f.hostTime, Date.now())
    if (f.type === 'state') {
      const next = readStageMessage(f.message)
      if (next) message.value = next
    }
    else if (f.type === 'item') {
      const next = readItemMessage(f.message)
      if (next !== undefined) item.value = next
    }
    else {
      const next = readContext(f.message)
      if (next) context.value = next
    }
    now.value = hostNow()
    if (message.value.playing && !frame) frame = requestAnimationFrame(tick)
  }

  function forget(why: string) {
    token = null
    if (!options.fixedToken?.()) writeStored(STORAGE_KEY, '')
    device.value = null
    notice.value = why
    phase.value = 'unpaired'
  }

  function scheduleRetry() {
    if (stopped) return
    phase.value = 'offline'
    clearTimeout(retry)
    retry = setTimeout(connect, RETRY_MS[Math.min(attempt++, RETRY_MS.length - 1)])
  }

  // A connection that never opened: is it the network, or does the token no longer hold?
  async function afterFailure() {
    try {
      const res = await fetch('/ws', { headers: { Authorization: `Bearer ${token}` }, cache: 'no-store' })
      if (res.status === 401) return forget(NOTICES.forgotten)
      if (res.status === 429) notice.value = NOTICES.silenced
    }
    catch {
      notice.value = NOTICES.unreachable
    }
    scheduleRetry()
  }

  function connect() {
    if (stopped || !token) return
    phase.value = phase.value === 'live' ? 'live' : 'connecting'
    let opened = false
    const ws = new WebSocket(`${base()}/ws`, ['orvela', `token.${token}`])
    socket = ws
    ws.onopen = () => { opened = true }
    ws.onmessage = event => take(String(event.data))
    ws.onclose = (event) => {
      if (socket !== ws) return
      socket = null
      if (event.code === REMOVED) return forget(NOTICES.removed)
      if (!opened) void afterFailure()
      else scheduleRetry()
    }
  }

  /** Asks the operator to let this device in, under `name`. */
  function pair(name: string) {
    socket?.close()
    notice.value = ''
    code.value = ''
    phase.value = 'waiting'
    const query = new URLSearchParams({ nombre: name, rol: options.wanted })
    const ws = new WebSocket(`${base()}/ws/emparejar?${query}`)
    socket = ws
    let answered = false
    ws.onmessage = (event) => {
      let data: { type?: string, code?: string, token?: string, reason?: string, device?: { name: string, role: CompanionRole } }
      try { data = JSON.parse(String(event.data)) }
      catch { return }
      if (data.type === 'code' && typeof data.code === 'string') code.value = data.code
      else if (data.type === 'paired' && typeof data.token === 'string' && data.device) {
        answered = true
        token = data.token
        writeStored(STORAGE_KEY, JSON.stringify({ token: data.token, name: data.device.name, role: data.device.role }))
        device.value = { name: data.device.name, role: data.device.role }
        phase.value = 'connecting'
        connect()
      }
      else if (data.type === 'refused') {
        answered = true
        phase.value = 'unpaired'
        notice.value = data.reason || NOTICES.refused
      }
    }
    ws.onclose = () => {
      if (socket === ws) socket = null
      if (answered || stopped) return
      phase.value = 'unpaired'
      // Refused before it was heard: silenced, or not our network.
      if (!code.value) notice.value = NOTICES.silenced
    }
  }

  function press(action: CompanionAction) {
    if (phase.value !== 'live' || device.value?.role !== 'control') return
    socket?.send(JSON.stringify({ type: 'press', action }))
  }

  onMounted(() => {
    token = options.fixedToken?.() || readDevice()?.token || null
    if (token) connect()
    else phase.value = 'unpaired'
    ticker = setInterval(() => { if (!frame) now.value = hostNow() }, 1000)
  })

  onBeforeUnmount(() => {
    stopped = true
    clearTimeout(retry)
    clearInterval(ticker)
    cancelAnimationFrame(frame)
    socket?.close()
  })

  return { phase, notice, code, device, message, item, context, now, pair, press }
}
