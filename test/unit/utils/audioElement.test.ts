import { describe, expect, it } from 'vitest'
import { followClock, isInterruptedPlay, landingPosition, mirrorEvent, type ElementReading } from '../../../app/utils/audioElement'
import { cue } from './hymnFixture'

const ranges = (...ends: number[]) => ({ length: ends.length, end: (i: number) => ends[i]! })
const element = (over: Partial<ElementReading> = {}): ElementReading =>
  ({ currentTime: 12.5, duration: 54.6, buffered: ranges(20, 40), volume: 0.4, muted: true, ...over })

describe('mirrorEvent', () => {
  it.each([
    ['timeupdate: the clock, and the length it may bring late', 'timeupdate', element(), { currentTime: 12.5, duration: 54.6 }],
    ['durationchange', 'durationchange', element(), { duration: 54.6 }],
    ['canplay reads the length too', 'canplay', element(), { duration: 54.6 }],
    ['loadedmetadata reads the length too', 'loadedmetadata', element(), { duration: 54.6 }],
    ['an endless track: the end of the last word', 'durationchange', element({ duration: Number.POSITIVE_INFINITY }), { duration: 9 }],
    ['nothing loaded yet', 'timeupdate', element({ duration: Number.NaN }), { currentTime: 12.5, duration: 0 }],
    ['progress: the end of the last buffered range', 'progress', element(), { bufferedEnd: 40 }],
    ['progress with nothing buffered', 'progress', element({ buffered: ranges() }), { bufferedEnd: 0 }],
    ['waiting stops the clock but not the wish to play', 'waiting', element(), { playing: false }],
    ['loadstart likewise', 'loadstart', element(), { playing: false }],
    ['playing clears an ended track', 'playing', element(), { playing: true, ended: false }],
    ['play', 'play', element(), { playing: true }],
    ['pause ends the wish to play', 'pause', element(), { playing: false, shouldPlay: false }],
    ['ended ends it too', 'ended', element(), { ended: true, shouldPlay: false }],
    ['volumechange: volume and mute', 'volumechange', element(), { volume: 0.4, muted: true }],
  ] as const)('%s', (_name, event, el, expected) => {
    expect(mirrorEvent(event, el, [cue(1, 8, 8.5, 'Junto'), cue(2, 8.5, 9, 'a')])).toEqual(expected)
  })
})

describe('followClock', () => {
  it.each([
    ['stopped: follows at once', 10, 10.1, false, 10.1],
    ['playing, a small difference: the frame loop keeps its own', 10, 10.2, true, 10],
    ['playing, drifted apart (a seek): takes the element\'s', 10, 10.3, true, 10.3],
    ['playing, drifted back', 10, 9.7, true, 9.7],
  ])('%s', (_name, shown, time, playing, expected) => {
    expect(followClock(shown, time, playing)).toBe(expected)
  })
})

describe('landingPosition', () => {
  it.each([
    ['within the new track', 30, 54, 30],
    ['past its end: the end', 60, 54, 54],
    ['length unknown', 60, Number.NaN, 60],
    ['endless track', 60, Number.POSITIVE_INFINITY, 60],
    ['length 0', 60, 0, 60],
  ])('%s', (_name, at, duration, expected) => {
    expect(landingPosition(at, duration)).toBe(expected)
  })
})

describe('isInterruptedPlay', () => {
  it.each([
    ['a DOMException named AbortError', new DOMException('The play() request was interrupted', 'AbortError'), true],
    ['a message naming it', 'AbortError: interrupted by a new load request', true],
    ['not allowed', new DOMException('play() failed', 'NotAllowedError'), false],
    ['not supported', new DOMException('no supported source', 'NotSupportedError'), false],
    ['nothing', null, false],
  ])('%s', (_name, err, expected) => {
    expect(isInterruptedPlay(err)).toBe(expected)
  })
})
