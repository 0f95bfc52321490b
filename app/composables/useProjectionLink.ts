// The operator's side of the projection: one broadcast channel between the pages of this origin
// (the desktop program's two web views share one web process; the web build's two browser
// windows share the origin). Everything the screens that follow the stage are told leaves from
// here: the item on the stage and the stage's state. Projection pages announce themselves, are
// sent both when they start and are told to close.
//
//   const link = useProjectionLink()
//   link.publishItem(item)    // when the item on the stage changes (its content, once)
//   link.publishRest(picture) // the church's picture for the rest view (null: black)
//   link.publish(message)     // every change, and now and then while the track plays
//   link.open.value           // a projection window is showing
//   await link.toggle()       // "Abrir proyección" / "Cerrar proyección"
import { computed, ref, shallowRef } from 'vue'
import type { ScreenMode } from '~/utils/liveStage'
import type { StageItem } from '~/utils/presentationItem'
import { idleMessage, type ItemMessage, type RestMessage, type StageMessage } from '~/utils/stageMessage'

export const PROJECTION_CHANNEL = 'orvela-proyeccion'
export const PROJECTION_PATH = '/proyeccion'
/** Projection pages say they are alive this often; one silent for three times as long is gone. */
export const ALIVE_MS = 1000

export type ProjectionSignal = { type: 'hello' | 'alive' | 'bye', id: string } | { type: 'close' }

/** Milliseconds on a clock that the operator's and the projection's pages share. */
export function sharedClock(): number {
  return performance.timeOrigin + performance.now()
}

/** How a projection window is opened and closed where the UI runs. */
interface ProjectionOpener {
  open: () => Promise<void>
  close: () => Promise<void>
  /** Set when the place knows by itself whether the window is open (the desktop program). */
  isOpen?: () => boolean
}

// One link per page load, created on first use in the browser.
let link: ReturnType<typeof createLink> | null = null

function createLink() {
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(PROJECTION_CHANNEL) : null
  const last = shallowRef<StageMessage>(idleMessage(sharedClock()))
  const lastItem = shallowRef<StageItem | null>(null)
  let lastItemText = 'null'
  let restPicture: string | null = null
  const screen = ref<ScreenMode>('normal')
  const heard = ref(new Map<string, number>())
  const now = ref(sharedClock())
  let seq = 0
  let popup: Window | null = null
  // Other followers of the stage (the network companion) get the very same messages.
  const sinks = new Set<(message: ItemMessage | RestMessage | StageMessage) => void>()
  const tell = (message: ItemMessage | RestMessage | StageMessage) => sinks.forEach(sink => sink(message))

  const webOpener: ProjectionOpener = {
    async open() {
      popup = window.open(PROJECTION_PATH, 'orvela-proyeccion', 'popup,width=960,height=540')
    },
    async close() {
      channel?.postMessage({ type: 'close' } satisfies ProjectionSignal)
      popup?.close()
      popup = null
      heard.value = new Map()
    },
  }
  const opener = shallowRef<ProjectionOpener>(webOpener)

  channel?.addEventListener('message', (event: MessageEvent) => {
    const data = event.data as Partial<ProjectionSignal> | null
    if (!data || typeof data !== 'object') return
    if ((data.type === 'hello' || data.type === 'alive') && typeof data.id === 'string') {
      const next = new Map(heard.value)
      next.set(data.id, sharedClock())
      heard.value = next
      now.value = sharedClock()
      // A page that has just started needs the item and the state at once.
      if (data.type === 'hello') {
        channel.postMessage({ type: 'rest', picture: restPicture } satisfies RestMessage)
        channel.postMessage({ type: 'item', item: lastItem.value } satisfies ItemMessage)
        // A wall that opens after the item is over starts at rest: it never brings a finished item back.
        channel.postMessage(last.value.ended ? { ...last.value, item: null } : last.value)
      }
    }
    else if (data.type === 'bye' && typeof data.id === 'string') {
      const next = new Map(heard.value)
      next.delete(data.id)
      heard.value = next
    }
  })
  // Presence ages even when nobody speaks.
  setInterval(() => { now.value = sharedClock() }, ALIVE_MS)

  const heardRecently = computed(() => [...heard.value.values()].some(at => now.value - at < 3 * ALIVE_MS))
  const open = computed(() => opener.value.isOpen ? opener.value.isOpen() : heardRecently.value)

  /** The item every screen draws from; sent only when its content changed. */
  function publishItem(item: StageItem | null) {
    const plain: StageItem | null = item
      ? { ref: item.ref, badge: item.badge, title: item.title, parts: item.parts, steps: item.steps, cues: item.cues }
      : null
    const text = JSON.stringify(plain)
    if (text === lastItemText) return
    lastItemText = text
    lastItem.value = plain
    // A plain copy: reactive proxies cannot be cloned into a message.
    const message = { type: 'item', item: plain && JSON.parse(text) } satisfies ItemMessage
    channel?.postMessage(message)
    tell(message)
  }

  /** The church's picture for the rest view, or null for black. */
  function publishRest(picture: string | null) {
    if (picture === restPicture) return
    restPicture = picture
    const message = { type: 'rest', picture } satisfies RestMessage
    channel?.postMessage(message)
    tell(message)
  }

  function publish(message: Omit<StageMessage, 'seq'>) {
    const full = { ...message, seq: ++seq } as StageMessage
    last.value = full
    channel?.postMessage(full)
    tell(full)
  }

  /** Every message published from now on also goes to `sink`; returns the function that stops it. */
  function follow(sink: (message: ItemMessage | RestMessage | StageMessage) => void): () => void {
    sinks.add(sink)
    return () => sinks.delete(sink)
  }

  return {
    /** The last state published (what a projection shows). */
    last,
    /** The last item published. */
    lastItem,
    /** Black or blank outlives the hymn page: the wall stays dark until the operator says. */
    screen,
    open,
    publish,
    publishItem,
    follow,
    publishRest,
    useOpener(next: ProjectionOpener) { opener.value = next },
    async toggle() {
      if (open.value) await opener.value.close()
      else await opener.value.open()
    },
    close: () => opener.value.close(),
  }
}

export function useProjectionLink() {
  if (!link) link = createLink()
  return link
}
