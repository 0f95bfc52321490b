// The hymn player's one audio element. It lives in the document above the pages, so a track loaded
// while the list shows survives the move to the hymn page, and can start playing before that page
// has drawn itself. Created on first use, in the browser only.
let element: HTMLAudioElement | null = null

export function playerElement(): HTMLAudioElement {
  if (!element) {
    element = document.createElement('audio')
    element.preload = 'auto'
    element.hidden = true
    document.body.appendChild(element)
  }
  return element
}

/** The address the element was last given, or '' when it holds none. */
export function loadedAddress(el: HTMLAudioElement): string {
  return el.querySelector('source')?.getAttribute('src') ?? ''
}

// Whoever holds the element only until the next address comes (the start-up warm-up): how it lets go.
let heldUntilNextLoad: (() => void) | null = null

/**
 * Marks the address just loaded as a placeholder: the next `loadAddress` calls `letGo` before it
 * loads, so a track loaded meanwhile is never stopped by the placeholder's own handlers. The
 * returned function takes the mark back (the holder let go by itself).
 */
export function holdUntilNextLoad(letGo: () => void): () => void {
  heldUntilNextLoad = letGo
  return () => {
    if (heldUntilNextLoad === letGo) heldUntilNextLoad = null
  }
}

/**
 * Loads `url` through a <source> child: only a source's own error event tells that this address
 * failed, whatever the element did before. `onError` hears it until the returned function is called.
 */
export function loadAddress(el: HTMLAudioElement, url: string, onError: () => void): () => void {
  for (const old of Array.from(el.querySelectorAll('source'))) old.remove()
  const source = document.createElement('source')
  source.setAttribute('src', url)
  source.setAttribute('type', '')
  source.setAttribute('media', '')
  el.appendChild(source)
  const letGo = heldUntilNextLoad
  heldUntilNextLoad = null
  letGo?.()
  const unlisten = onAddressError(el, onError)
  el.load()
  return unlisten
}

/** Listens to the failures of the address already loaded; the returned function stops listening. */
export function onAddressError(el: HTMLAudioElement, onError: () => void): () => void {
  const source = el.querySelector('source')
  source?.addEventListener('error', onError)
  return () => source?.removeEventListener('error', onError)
}

/** Stops the element and lets go of its track, so that the media pipeline and the bytes can go. */
export function emptyElement(el: HTMLAudioElement) {
  el.pause()
  for (const old of Array.from(el.querySelectorAll('source'))) old.remove()
  el.removeAttribute('src')
  el.load()
}
