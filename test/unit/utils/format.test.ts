import { describe, expect, it } from 'vitest'
import { formatClock, formatDateTime, formatRelativeTime } from '../../../app/utils/format'

// Built from local fields so the expectations hold in any time zone.
const now = new Date(2025, 2, 7, 14, 7, 30).getTime()
const SECOND = 1000
const MINUTE = 60 * SECOND
const HOUR = 60 * MINUTE

describe('formatRelativeTime', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    [Number.NaN, ''],
    [now, 'ahora'],
    [now - 59 * SECOND, 'ahora'],
    [now + 5 * MINUTE, 'ahora'],
    [now - 60 * SECOND, 'hace 1 min'],
    [now - 90 * SECOND, 'hace 1 min'],
    [now - 59 * MINUTE - 59 * SECOND, 'hace 59 min'],
    [now - HOUR, 'hace 1 h'],
    [now - 3 * HOUR, 'hace 3 h'],
    [now - 23 * HOUR - 59 * MINUTE, 'hace 23 h'],
    [new Date(2025, 2, 5, 14, 7).getTime(), '05/03 14:07'],
    [new Date(2024, 11, 31, 9, 5).getTime(), '31/12 09:05'],
    [new Date(2025, 2, 6, 0, 0).getTime(), '06/03 00:00'],
  ])('%s → %j', (playedAt, expected) => {
    expect(formatRelativeTime(playedAt, now)).toBe(expected)
  })
})

describe('formatDateTime', () => {
  it.each([
    [undefined, ''],
    [null, ''],
    [new Date(2025, 2, 5, 14, 7).getTime(), '05/03/2025, 14:07'],
    [new Date(2026, 10, 23, 0, 0).getTime(), '23/11/2026, 00:00'],
    [new Date(2025, 0, 1, 23, 59, 59).getTime(), '01/01/2025, 23:59'],
  ])('%s → %j', (playedAt, expected) => {
    expect(formatDateTime(playedAt)).toBe(expected)
  })
})

// The sync tool shows whole minutes, the player two-digit minutes within the hour.
describe('formatClock', () => {
  it.each([
    [0, '0:00', '00:00'],
    [7.9, '0:07', '00:07'],
    [75.9, '1:15', '01:15'],
    [187, '3:07', '03:07'],
    [600, '10:00', '10:00'],
    [3725.5, '62:05', '02:05'],
    [Number.NaN, '0:00', '00:00'],
    [Number.POSITIVE_INFINITY, '0:00', '00:00'],
    [-3, '0:00', '00:00'],
  ])('%d s reads %s, or %s with two-digit minutes', (seconds, plain, twoDigit) => {
    expect(formatClock(seconds)).toBe(plain)
    expect(formatClock(seconds, true)).toBe(twoDigit)
  })
})
