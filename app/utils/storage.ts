// Local storage that never throws at the page: a disabled or full storage reads as empty and
// drops writes, so a remembered choice still holds for the current page load.

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key)
  }
  catch {
    return null
  }
}

export function writeStored(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value)
  }
  catch {
    // Full or disabled: nothing to keep it in.
  }
}
