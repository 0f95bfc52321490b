import { describe, expect, it } from 'vitest'
import { readResumePoint, resumePointText, type ResumePoint } from '../../../app/utils/resumePoint'

const PATH = '/online/219'
const kept: ResumePoint = {
  path: PATH,
  time: 17.4,
  playing: true,
  live: { screen: 'black', titleCard: false, titleCardStep: -1, part: 2 },
}

describe('readResumePoint', () => {
  it('gives back what the page kept, for the same page', () => {
    expect(readResumePoint(resumePointText(kept), PATH)).toEqual(kept)
  })

  it.each<[string, string | null, string]>([
    ['nothing kept', null, PATH],
    ['another page\'s point', resumePointText(kept), '/online/220'],
    ['not JSON', '{"path":', PATH],
    ['not an object', '"x"', PATH],
    ['a negative time', resumePointText({ ...kept, time: -1 }), PATH],
    ['a time that is no number', JSON.stringify({ ...kept, time: '17' }), PATH],
    ['an unknown screen', JSON.stringify({ ...kept, live: { ...kept.live, screen: 'white' } }), PATH],
    ['a part below the title card', JSON.stringify({ ...kept, live: { ...kept.live, part: -2 } }), PATH],
    ['a fractional part', JSON.stringify({ ...kept, live: { ...kept.live, part: 1.5 } }), PATH],
    ['no live state', JSON.stringify({ path: PATH, time: 3, playing: false }), PATH],
  ])('%s reads as none', (_, text, path) => {
    expect(readResumePoint(text, path)).toBeNull()
  })

  it('keeps a wall whose words were taken off (C)', () => {
    const clear = { ...kept, live: { ...kept.live, screen: 'clear' as const } }
    expect(readResumePoint(resumePointText(clear), PATH)).toEqual(clear)
  })

  it('keeps nothing but the fields it knows', () => {
    const text = JSON.stringify({ ...kept, extra: 1, live: { ...kept.live, other: true } })
    expect(readResumePoint(text, PATH)).toEqual(kept)
  })
})
