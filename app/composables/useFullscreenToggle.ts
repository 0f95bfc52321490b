// Full screen for the whole UI, with the prefixed APIs older engines still carry.
import { getCurrentInstance, onBeforeUnmount, onMounted, ref } from 'vue'

type PrefixedDocument = Document & {
  webkitFullscreenElement?: Element | null
  mozFullScreenElement?: Element | null
  msFullscreenElement?: Element | null
  webkitExitFullscreen?: () => Promise<void> | void
  mozCancelFullScreen?: () => Promise<void> | void
  msExitFullscreen?: () => Promise<void> | void
}

type PrefixedElement = HTMLElement & {
  webkitRequestFullscreen?: () => Promise<void> | void
  mozRequestFullScreen?: () => Promise<void> | void
  msRequestFullscreen?: () => Promise<void> | void
}

const CHANGE_EVENTS = ['fullscreenchange', 'webkitfullscreenchange', 'mozfullscreenchange', 'MSFullscreenChange']

function fullscreenElement(doc: PrefixedDocument): Element | null {
  return doc.fullscreenElement ?? doc.webkitFullscreenElement ?? doc.mozFullScreenElement ?? doc.msFullscreenElement ?? null
}

// A refused request (no user gesture, policy) is not worth reporting.
function ignoreRejection(result: Promise<void> | void) {
  if (result && typeof (result as Promise<void>).catch === 'function') (result as Promise<void>).catch(() => {})
}

export function useFullscreenToggle() {
  const isFullscreen = ref(false)

  function toggleFullscreen() {
    if (typeof document === 'undefined') return
    const doc = document as PrefixedDocument
    if (fullscreenElement(doc)) {
      if (typeof doc.exitFullscreen === 'function') ignoreRejection(doc.exitFullscreen())
      else {
        const exit = doc.webkitExitFullscreen ?? doc.mozCancelFullScreen ?? doc.msExitFullscreen
        if (exit) ignoreRejection(exit.call(doc))
      }
      return
    }
    const root = doc.documentElement as PrefixedElement
    if (typeof root.requestFullscreen === 'function') ignoreRejection(root.requestFullscreen())
    else {
      const request = root.webkitRequestFullscreen ?? root.mozRequestFullScreen ?? root.msRequestFullscreen
      if (request) ignoreRejection(request.call(root))
    }
  }

  const onChange = () => {
    isFullscreen.value = fullscreenElement(document as PrefixedDocument) !== null
  }

  if (getCurrentInstance()) {
    onMounted(() => {
      for (const name of CHANGE_EVENTS) document.addEventListener(name, onChange)
      onChange()
    })
    onBeforeUnmount(() => {
      for (const name of CHANGE_EVENTS) document.removeEventListener(name, onChange)
    })
  }

  return { isFullscreen, toggleFullscreen }
}
