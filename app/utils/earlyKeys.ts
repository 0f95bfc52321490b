// Keys pressed on a prerendered page before its code runs. The page's HTML is drawn at once and
// invites typing a hymn number; without this the first digits of a fast operator are lost.

export const EARLY_KEYS = '__orvelaEarlyKeys'

/** Inline script for the page head: keeps every keydown until the page takes them. */
export const EARLY_KEYS_SCRIPT =
  `(function(){var k=window.${EARLY_KEYS}=[];function f(e){if(window.${EARLY_KEYS}===k)k.push(e);else removeEventListener('keydown',f,true)}addEventListener('keydown',f,true)})()`

/** Hands over the keys kept so far, once; later keys reach the page's own listeners. */
export function takeEarlyKeys(scope: Record<string, unknown> = globalThis as unknown as Record<string, unknown>): KeyboardEvent[] {
  const kept = scope[EARLY_KEYS]
  scope[EARLY_KEYS] = null
  return Array.isArray(kept) ? kept as KeyboardEvent[] : []
}
