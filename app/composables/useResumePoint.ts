// Keeps where the hymn page stands in session storage while it is open (twice a second, and at
// every pause, seek or change of the live state), and hands the point kept by the page's last
// document to the new one: the same page loaded again after its web process died goes on from
// where it stood. Leaving the page normally forgets the point.
//
//   const resume = useResumePoint({ time, playing, live })
//   const point = resume.take()   // once, at mount: null unless this page was loaded again
import { onBeforeUnmount, onMounted, watch, type Ref } from 'vue'
import type { LiveState } from '~/utils/liveStage'
import { readResumePoint, RESUME_KEY, resumePointText, type ResumePoint } from '~/utils/resumePoint'
import { readStored, removeStored, writeStored } from '~/utils/storage'

const SAVE_MS = 500

export function useResumePoint(page: {
  time: () => number
  playing: () => boolean
  live: Readonly<Ref<LiveState>>
}) {
  let path = ''
  let last = ''
  let timer: ReturnType<typeof setInterval> | undefined

  function save() {
    if (!path) return
    const text = resumePointText({ path, time: page.time(), playing: page.playing(), live: { ...page.live.value } })
    if (text === last) return
    last = text
    writeStored(RESUME_KEY, text, 'session')
  }

  watch([page.playing, page.live], save, { deep: true })

  onMounted(() => {
    path = window.location.pathname
    timer = setInterval(save, SAVE_MS)
  })

  onBeforeUnmount(() => {
    clearInterval(timer)
    // Only this page's own point: the next page may have kept its own already.
    if (readResumePoint(readStored(RESUME_KEY, 'session'), path)) removeStored(RESUME_KEY, 'session')
    path = ''
  })

  return {
    /** The point this page's previous document kept, if the page was loaded again. Mounted pages only. */
    take(): ResumePoint | null {
      return readResumePoint(readStored(RESUME_KEY, 'session'), window.location.pathname)
    },
  }
}
