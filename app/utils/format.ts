// Times as the pages show them: the track clock, and when recently played hymns were played
// (Spanish conventions, local clock).

const pad2 = (n: number) => String(n).padStart(2, '0')

function isTime(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value)
}

/** "ahora", "hace 5 min", "hace 3 h", then "05/03 14:07" from a day on. */
export function formatRelativeTime(playedAt: number | null | undefined, now: number = Date.now()): string {
  if (!isTime(playedAt)) return ''
  const minutes = Math.floor((now - playedAt) / 60_000)
  if (minutes < 1) return 'ahora' // also a clock that went backwards
  if (minutes < 60) return `hace ${minutes} min`
  const hours = Math.floor(minutes / 60)
  if (hours < 24) return `hace ${hours} h`
  const d = new Date(playedAt)
  return `${pad2(d.getDate())}/${pad2(d.getMonth() + 1)} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`
}

/** "05/03/2025, 14:07". */
export function formatDateTime(playedAt: number | null | undefined): string {
  if (!isTime(playedAt)) return ''
  const d = new Date(playedAt)
  return `${pad2(d.getDate())}/${pad2(d.getMonth() + 1)}/${d.getFullYear()}, ${pad2(d.getHours())}:${pad2(d.getMinutes())}`
}

/**
 * A track position: "3:07" (whole minutes), or with `twoDigitMinutes` "03:07" within the hour
 * (3725 s → "02:05"). Fractions are dropped; anything not a finite positive time is 0.
 */
export function formatClock(seconds: number, twoDigitMinutes = false): string {
  const whole = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0
  const minutes = Math.floor(whole / 60)
  const rest = pad2(whole % 60)
  return twoDigitMinutes ? `${pad2(minutes % 60)}:${rest}` : `${minutes}:${rest}`
}
