import { describe, expect, it } from 'vitest'
import { trackLength } from '../../../app/utils/playback'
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
