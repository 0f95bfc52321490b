// Library statuses for the UI tests, built on contract/audio-status.json (the status the host's
// tests check too) and the host's readiness rule.
import fixtureJson from '../../../contract/audio-status.json'
import { READY_MINIMUM, type AudioStatus } from '../../../app/utils/audioPack'

// Typed, so that a field the contract lacks or adds fails the type check.
const fixture: AudioStatus = fixtureJson

/** A status with `totalCount` tracks spread over the three renditions and no archive found. */
export function audioStatus(totalCount: number, extra: Partial<AudioStatus> = {}): AudioStatus {
  const each = Math.floor(totalCount / 3)
  const counts = { cantadoCount: totalCount - 2 * each, instrumentalCount: each, acapellaCount: each }
  const ready = Object.values(counts).every(count => count >= READY_MINIMUM)
  return { ...fixture, ...counts, totalCount, installedBytes: totalCount * 10, ready, foundDownloadZip: null, ...extra }
}
