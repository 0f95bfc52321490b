// A recording's address when the media element fails to load it: the same bytes under a new
// address, spaced out, before the failure counts. Every object URL made and revoked is counted.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useRetriedBlobUrl } from '~/composables/useRetriedBlobUrl'

let made: string[] = []
let revoked: string[] = []
const alive = () => made.filter(url => !revoked.includes(url))

beforeEach(() => {
  made = []
  revoked = []
  vi.useFakeTimers()
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
    const url = `blob:test/${made.length + 1}`
    made.push(url)
    return url
  })
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => { revoked.push(url) })
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('a recording that fails to load', () => {
  it.each([
    ['loads on the second try, 50 ms after the failure', 1, [50]],
    ['loads on the third', 2, [50, 150]],
    ['loads on the last of its tries', 4, [50, 150, 400, 1000]],
    ['counts as failed after five failed loads', 5, [50, 150, 400, 1000]],
  ] as const)('%s', (_name, failures, waits) => {
    const recording = useRetriedBlobUrl()
    recording.set(new Blob([Uint8Array.from([0x49, 0x44, 0x33])]))
    const answers: string[] = []
    for (let i = 0; i < failures; i++) {
      const before = recording.url.value
      answers.push(recording.failed())
      const wait = waits[i]
      if (wait === undefined) break
      // The same failure heard again while the new address waits is not a second one.
      expect(recording.failed()).toBe('waiting')
      vi.advanceTimersByTime(wait - 1)
      expect(recording.url.value).toBe(before)
      vi.advanceTimersByTime(1)
      expect(recording.url.value).not.toBe(before)
      expect(alive()).toEqual([recording.url.value])
    }
    expect(answers).toEqual(failures === 5 ? ['again', 'again', 'again', 'again', 'failed'] : Array.from({ length: failures }, () => 'again'))
    expect(made).toHaveLength(Math.min(failures, 4) + 1)
  })

  it('starts over with another recording, and one let go while it waits gets no new address', () => {
    const recording = useRetriedBlobUrl()
    recording.set(new Blob(['a']))
    expect(recording.failed()).toBe('again')
    recording.set(new Blob(['b']))
    vi.advanceTimersByTime(1000)
    expect(made).toHaveLength(2)
    // The new recording has all its tries.
    for (const wait of [50, 150, 400, 1000]) {
      expect(recording.failed()).toBe('again')
      vi.advanceTimersByTime(wait)
    }
    recording.set(null)
    expect(recording.url.value).toBe('')
    expect(alive()).toEqual([])
    expect(recording.failed()).toBe('failed')
  })
})
