import { describe, expect, it } from 'vitest'
import { isWaitingForAudio, isWedged, STALL_RELOAD_MS, STILL_CLOCK_MS, trackLength } from '../../../app/utils/playback'
import { cue } from './hymnFixture'

const CUES = [cue(1, 8.02, 8.47, 'Junto'), cue(2, 8.47, 8.9, 'a'), cue(3, 52.1, 54.3, 'amén.')]

describe('trackLength', () => {
  it.each([
    ['a finite length', 54.648, CUES, 54.648],
    ['a finite length shorter than the words', 30, CUES, 30],
    ['nothing loaded yet', Number.NaN, CUES, 0],
    ['a length of 0', 0, CUES, 0],
    ['an endless track: the last word\'s end', Number.POSITIVE_INFINITY, CUES, 54.3],
    ['an endless track: a last cue that ends before it starts', Number.POSITIVE_INFINITY, [cue(1, 12, 11, 'x')], 12],
    ['an endless track without timings', Number.POSITIVE_INFINITY, null, 0],
    ['an endless track with no cues', Number.POSITIVE_INFINITY, [], 0],
  ])('%s', (_name, elementDuration, cues, expected) => {
    expect(trackLength(elementDuration, cues)).toBe(expected)
  })
})

describe('isWaitingForAudio', () => {
  const playingStill = (stillForMs: number) => ({ loadingLocal: false, hasSource: true, loadError: false, shouldPlay: true, stillForMs })
  it.each([
    ['a playing track whose clock moves', playingStill(0), false],
    ['a clock that stood still only briefly (a stall event, a frame)', playingStill(STILL_CLOCK_MS - 1), false],
    ['a clock standing still while the track should play', playingStill(STILL_CLOCK_MS), true],
    ['a track that does not start', playingStill(5000), true],
    ['a paused track', { ...playingStill(5000), shouldPlay: false }, false],
    ['a track that failed to load', { ...playingStill(5000), loadError: true }, false],
    ['no address yet on the desktop', { ...playingStill(5000), hasSource: false }, false],
    ['a local track being read', { ...playingStill(0), loadingLocal: true }, true],
    ['a local track being read while paused', { ...playingStill(0), loadingLocal: true, shouldPlay: false, hasSource: false }, true],
  ])('%s', (_name, state, expected) => {
    expect(isWaitingForAudio(state)).toBe(expected)
  })
})

describe('isWedged', () => {
  const stuck = (stillForMs: number) => ({ loadingLocal: false, hasSource: true, loadError: false, shouldPlay: true, stillForMs, readyState: 3, seeking: false })
  it.each([
    ['a clock standing still for long with the data there', stuck(STALL_RELOAD_MS), true],
    ['a clock standing still only as long as the pill waits', stuck(STILL_CLOCK_MS), false],
    ['a track waiting for data from the network', { ...stuck(30_000), readyState: 2 }, false],
    ['a seek still under way', { ...stuck(30_000), seeking: true }, false],
    ['a paused track', { ...stuck(30_000), shouldPlay: false }, false],
    ['a track that failed to load', { ...stuck(30_000), loadError: true }, false],
    ['a local track being read', { ...stuck(30_000), loadingLocal: true }, false],
    ['no address yet', { ...stuck(30_000), hasSource: false }, false],
  ])('%s', (_name, state, expected) => {
    expect(isWedged(state)).toBe(expected)
  })
})
