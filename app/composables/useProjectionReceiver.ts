// The projection page's side of the link: it says hello (and is sent the item and the state at
// once), stays announced while open, takes every message, and closes when the operator says so.
import { onBeforeUnmount, onMounted, shallowRef } from 'vue'
import { sameItem, type StageItem } from '~/utils/presentationItem'
import { idleMessage, readItemMessage, readRestMessage, readStageMessage, type StageMessage } from '~/utils/stageMessage'
import { ALIVE_MS, PROJECTION_CHANNEL, sharedClock, type ProjectionSignal } from './useProjectionLink'

export function useProjectionReceiver(onClose: () => void = () => window.close()) {
  const message = shallowRef<StageMessage>(idleMessage(sharedClock()))
  // The item just sent and the one before: the next item arrives a moment before the state that
  // names it, and the wall keeps drawing the last one until then.
  const items = shallowRef<StageItem[]>([])
  const restPicture = shallowRef<string | null>(null)
  const id = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 8)}`
  let channel: BroadcastChannel | null = null
  let alive: ReturnType<typeof setInterval> | undefined

  const say = (type: 'hello' | 'alive' | 'bye') => channel?.postMessage({ type, id } satisfies ProjectionSignal)
  const bye = () => say('bye')

  onMounted(() => {
    if (typeof BroadcastChannel !== 'function') return
    channel = new BroadcastChannel(PROJECTION_CHANNEL)
    channel.addEventListener('message', (event: MessageEvent) => {
      const data = event.data as { type?: unknown } | null
      if (data?.type === 'close') {
        onClose()
        return
      }
      const next = readStageMessage(data)
      if (next) {
        message.value = next
        return
      }
      const nextItem = readItemMessage(data)
      if (nextItem !== undefined) {
        if (nextItem) items.value = [nextItem, ...items.value.filter(i => !sameItem(i.ref, nextItem.ref))].slice(0, 2)
        return
      }
      const picture = readRestMessage(data)
      if (picture !== undefined) restPicture.value = picture
    })
    say('hello')
    alive = setInterval(() => say('alive'), ALIVE_MS)
    window.addEventListener('pagehide', bye)
  })

  onBeforeUnmount(() => {
    clearInterval(alive)
    window.removeEventListener('pagehide', bye)
    bye()
    channel?.close()
    channel = null
  })

  return { message, items, restPicture }
}
