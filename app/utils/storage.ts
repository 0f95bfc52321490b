// Web storage that never throws at the page: a disabled or full storage reads as empty and drops
// writes, so a remembered choice still holds for the current page load. Local storage outlives
// the program; session storage only the page being loaded again in the same window.

type Area = 'local' | 'session'

function area(which: Area): Storage {
  return which === 'session' ? window.sessionStorage : window.localStorage
}

export function readStored(key: string, which: Area = 'local'): string | null {
  try {
    return area(which).getItem(key)
  }
  catch {
    return null
  }
}

export function writeStored(key: string, value: string, which: Area = 'local'): void {
  try {
    area(which).setItem(key, value)
  }
  catch {
    // Full or disabled: nothing to keep it in.
  }
}

export function removeStored(key: string, which: Area = 'local'): void {
  try {
    area(which).removeItem(key)
  }
  catch {
    // Disabled: nothing was kept.
  }
}
