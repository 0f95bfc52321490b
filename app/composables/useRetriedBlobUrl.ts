// The object URL of a recording held in memory, for the media element. WebKitGTK's media stack now
// and then fails to load a Blob (it asks for a range starting at its very end); the same bytes
// then get a new address, spaced out as a local track's are, before the failure is believed.
//
//   const recording = useRetriedBlobUrl()
//   recording.set(blob)                       // recording.url is its address
//   onSourceError: () => recording.failed()   // 'again' | 'waiting' | 'failed'
import { ref } from 'vue'
import { localRetryDelay } from '~/utils/trackSource'

export function useRetriedBlobUrl() {
  const url = ref('')
  let blob: Blob | null = null
  let failures = 0
  let renewal: ReturnType<typeof setTimeout> | undefined

  /** Holds `next` (none: nothing), under a new address; the one before is let go. */
  function set(next: Blob | null) {
    clearTimeout(renewal)
    renewal = undefined
    if (url.value) URL.revokeObjectURL(url.value)
    blob = next
    failures = 0
    url.value = next ? URL.createObjectURL(next) : ''
  }

  /**
   * The element could not load `url`: 'again' when the same bytes get a new address shortly,
   * 'waiting' when that is already due (the same failure heard twice), 'failed' when it counts.
   */
  function failed(): 'again' | 'waiting' | 'failed' {
    if (renewal !== undefined) return 'waiting'
    const delay = localRetryDelay(failures)
    const held = blob
    if (!held || delay === undefined) return 'failed'
    failures++
    renewal = setTimeout(() => {
      renewal = undefined
      if (blob !== held) return
      const old = url.value
      url.value = URL.createObjectURL(held)
      URL.revokeObjectURL(old)
    }, delay)
    return 'again'
  }

  return { url, set, failed }
}
