// Keeps the console in session storage while it is up (twice a second, and at every change of what
// is live, the preview, the part or the wall), and takes it up again in the operator's window
// loaded anew after its web process died: the live item plays on from where its track stood, with
// the part and the wall as they were. Closing the projection forgets it.
//
//   useConsoleResume()   // once, beside the console (ConsoleHost)
import { onBeforeUnmount, onMounted, watch } from 'vue'
import { CONSOLE_RESUME_KEY, consoleSnapshotText, readConsoleSnapshot, type ConsoleSnapshot } from '~/utils/consoleResume'
import { readStored, removeStored, writeStored } from '~/utils/storage'
import { useLiveSession } from './useLiveSession'
import { useProjectionLink } from './useProjectionLink'

const SAVE_MS = 500
// A new page learns soon whether the projection is still open (the desktop program answers at
// once, a browser's projection window speaks every second); a console taken up later than this
// would be brought back into another moment of the service.
const TAKE_UP_WITHIN_MS = 10_000

export function useConsoleResume() {
  const session = useLiveSession()
  const link = useProjectionLink()
  let last = ''
  let timer: ReturnType<typeof setInterval> | undefined
  // Kept by the last page, waiting for the console to come up.
  let waiting: ConsoleSnapshot | null = null
  let giveUp: ReturnType<typeof setTimeout> | undefined

  function save() {
    if (!session.consoleOn.value || waiting) return
    const text = consoleSnapshotText(session.snapshot())
    if (text === last) return
    last = text
    writeStored(CONSOLE_RESUME_KEY, text, 'session')
  }

  function forget() {
    last = ''
    removeStored(CONSOLE_RESUME_KEY, 'session')
  }

  function takeUp() {
    const kept = waiting
    waiting = null
    clearTimeout(giveUp)
    if (kept) session.restore(kept)
  }

  const lent = () => session.controls.value
  watch([session.live, session.preview, link.screen, () => lent()?.live.value, () => lent()?.playing.value], save, { deep: true })

  watch(session.consoleOn, (on) => {
    if (on && waiting) takeUp()
    else if (!on && !waiting) forget()
  })

  onMounted(() => {
    waiting = readConsoleSnapshot(readStored(CONSOLE_RESUME_KEY, 'session'))
    if (waiting && session.consoleOn.value) takeUp()
    else if (waiting) {
      giveUp = setTimeout(() => {
        waiting = null
        forget()
      }, TAKE_UP_WITHIN_MS)
    }
    timer = setInterval(save, SAVE_MS)
  })

  onBeforeUnmount(() => {
    clearInterval(timer)
    clearTimeout(giveUp)
  })
}
