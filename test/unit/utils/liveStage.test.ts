import { describe, expect, it } from 'vitest'
import {
  applyLiveAction,
  clampOffset,
  followTrack,
  highlightTime,
  selectStep,
  INITIAL_LIVE_STATE,
  liveKeyAction,
  LIVE_KEYS,
  type KeyInput,
  type LiveAction,
  type LiveContext,
  type LiveState,
} from '../../../app/utils/liveStage'
import { hymnStage } from '../../../app/utils/hymnItem'
import { partAt } from '../../../app/utils/lyrics'
import { leaveOutSteps } from '../../../app/utils/presentationItem'
import { sampleHymn } from './hymnFixture'

// Steps at 10.48, 20.48, 30.48, 40.48, 50.48, 60.48.
const { steps } = hymnStage(sampleHymn())
const leftOut = (hidden: number[]) => leaveOutSteps({ steps }, hidden).steps

describe('liveKeyAction', () => {
  it.each<[string, KeyInput, LiveAction | null]>([
    ['space', { key: ' ' }, 'togglePlay'],
    ['right arrow', { key: 'ArrowRight' }, 'nextPart'],
    ['page down (clicker)', { key: 'PageDown' }, 'nextPart'],
    ['left arrow', { key: 'ArrowLeft' }, 'previousPart'],
    ['page up (clicker)', { key: 'PageUp' }, 'previousPart'],
    ['b', { key: 'b' }, 'toggleBlack'],
    ['B with caps lock', { key: 'B' }, 'toggleBlack'],
    ['full stop (clicker black key)', { key: '.' }, 'toggleBlack'],
    ['w', { key: 'w' }, 'toggleBlank'],
    ['c clears the words', { key: 'c' }, 'toggleClear'],
    ['home', { key: 'Home' }, 'titleCard'],
    ['escape', { key: 'Escape' }, 'back'],
    ['question mark', { key: '?' }, 'help'],
    ['a letter of no use', { key: 'x' }, null],
    ['a digit', { key: '5' }, null],
    ['ctrl+b', { key: 'b', ctrlKey: true }, null],
    ['alt+arrow (browser history)', { key: 'ArrowLeft', altKey: true }, null],
    ['meta+space', { key: ' ', metaKey: true }, null],
    ['b typed in a text field', { key: 'b', target: 'text' }, null],
    ['space typed in a text field', { key: ' ', target: 'text' }, null],
    ['escape in a text field', { key: 'Escape', target: 'text' }, null],
    ['arrow on a slider moves the slider', { key: 'ArrowRight', target: 'slider' }, null],
    ['home on a slider moves the slider', { key: 'Home', target: 'slider' }, null],
    ['page down on a slider still steps', { key: 'PageDown', target: 'slider' }, 'nextPart'],
    ['b on a slider still blacks out', { key: 'b', target: 'slider' }, 'toggleBlack'],
    ['space on a button', { key: ' ', target: 'other' }, 'togglePlay'],
  ])('%s', (_name, input, expected) => {
    expect(liveKeyAction(input)).toBe(expected)
  })

  it('the help lists every action once', () => {
    const actions = LIVE_KEYS.map(k => k.action)
    expect(new Set(actions).size).toBe(actions.length)
    expect(new Set(actions)).toEqual(new Set<LiveAction>(['togglePlay', 'nextPart', 'previousPart', 'toggleBlack', 'toggleBlank', 'toggleClear', 'titleCard', 'back', 'help']))
  })
})

describe('latency offset', () => {
  it.each<[unknown, number]>([
    [0, 0],
    [10, 10],
    [-500, -500],
    [500, 500],
    [501, 500],
    [-9999, -500],
    [14, 10],
    [15, 20],
    [-15, -10],
    [-4, 0],
    ['120', 120],
    ['', 0],
    ['abc', 0],
    [null, 0],
    [undefined, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('%s ms is stored as %s', (given, stored) => {
    expect(clampOffset(given)).toBe(stored)
    expect(Object.is(clampOffset(given), -0)).toBe(false)
  })

  it.each([
    [20, 0, 20],
    [20, 250, 19.75],
    [20, -250, 20.25],
  ])('track %s s with %s ms lights the word of %s s', (track, offset, lit) => {
    expect(highlightTime(track, offset)).toBeCloseTo(lit, 9)
  })
})

describe('applyLiveAction: stepping with a track', () => {
  const audio = (time: number, offsetMs = 0) => ({ hasAudio: true, steps, time, offsetMs })
  const state = (extra: Partial<LiveState> = {}): LiveState => ({ ...INITIAL_LIVE_STATE, ...extra })

  it.each<[string, LiveAction, number, number, Partial<LiveState>, number | null, Partial<LiveState>]>([
    // name, action, time, offset, before, seek to (null: none), after
    ['next from the introduction seeks to the first part', 'nextPart', 3, 0, {}, 10.49, {}],
    ['next in the middle of a part seeks to the following one', 'nextPart', 25, 0, {}, 30.49, {}],
    ['next at the last part stays', 'nextPart', 65, 0, {}, null, {}],
    ['previous seeks to the part before', 'previousPart', 35, 0, {}, 20.49, {}],
    ['previous in the first part shows the title card', 'previousPart', 12, 0, {}, null, { titleCard: true, titleCardStep: 0 }],
    ['previous in the introduction shows the title card', 'previousPart', 3, 0, {}, null, { titleCard: true, titleCardStep: -1 }],
    ['previous on the title card stays', 'previousPart', 12, 0, { titleCard: true }, null, { titleCard: true }],
    ['next from the title card shows what is sung, no seek', 'nextPart', 35, 0, { titleCard: true }, null, { titleCard: false }],
    ['home shows the title card, the track goes on', 'titleCard', 35, 0, {}, null, { titleCard: true, titleCardStep: 2 }],
    // The stage follows the track 300 ms late: part boundaries move with it.
    ['with a held-back highlight the part is judged late', 'nextPart', 30.6, 300, {}, 30.79, {}],
    ['with a forward highlight the seek lands early', 'nextPart', 25, -300, {}, 30.19, {}],
    ['a forward highlight never seeks before the start', 'nextPart', 0, -500, { }, 9.99, {}],
  ])('%s', (_name, action, time, offset, before, seek, after) => {
    const out = applyLiveAction(state(before), action, audio(time, offset))
    if (seek === null) expect(out.effect).toEqual({ kind: 'none' })
    else {
      expect(out.effect.kind).toBe('seek')
      expect((out.effect as { time: number }).time).toBeCloseTo(seek, 6)
    }
    expect(out.state).toEqual(state({ ...before, ...after }))
  })

  // Verse 2 and its refrain (steps 2 and 3) left out of today's singing.
  it.each<[string, LiveAction, number, number | null, Partial<LiveState>]>([
    ['next from the refrain before them seeks past them', 'nextPart', 25, 50.49, {}],
    ['previous from the verse after them seeks before them', 'previousPart', 55, 20.49, {}],
    ['next at the last sung part stays', 'nextPart', 65, null, {}],
  ])('with parts left out: %s', (_name, action, time, seek, after) => {
    const out = applyLiveAction(state(), action, { ...audio(time), steps: leftOut([2, 3]) })
    if (seek === null) expect(out.effect).toEqual({ kind: 'none' })
    else expect((out.effect as { time: number }).time).toBeCloseTo(seek, 6)
    expect(out.state).toEqual(state(after))
  })

  it('previous with only left-out parts before shows the title card', () => {
    const out = applyLiveAction(state(), 'previousPart', { ...audio(25), steps: leftOut([0]) })
    expect(out).toEqual({ state: state({ titleCard: true, titleCardStep: 1 }), effect: { kind: 'none' } })
  })

  it('a seek lands inside the part it names, whatever the offset', () => {
    for (const offset of [-500, -130, 0, 70, 500]) {
      for (let k = 0; k < steps.length - 1; k++) {
        const at = steps[k]!.at! + 1 + offset / 1000
        const out = applyLiveAction(state(), 'nextPart', audio(at, offset))
        const landed = (out.effect as { time: number }).time
        expect(partAt(steps, highlightTime(landed, offset)), `part ${k} offset ${offset}`).toBe(k + 1)
      }
    }
  })

  it('space plays or pauses', () => {
    expect(applyLiveAction(state(), 'togglePlay', audio(5)).effect).toEqual({ kind: 'togglePlay' })
  })
})

describe('selectStep: a part picked on the console', () => {
  const ctx = (over: Partial<LiveContext> = {}): LiveContext => ({ hasAudio: true, steps, time: 35, offsetMs: 0, ...over })
  it.each<[string, LiveState, number, Partial<LiveContext>, number | null, Partial<LiveState>]>([
    ['with a track, the track goes to the third part', INITIAL_LIVE_STATE, 2, {}, 30.49, {}],
    ['a held-back highlight moves the seek with it', INITIAL_LIVE_STATE, 2, { offsetMs: 200 }, 30.69, {}],
    ['a part before the one sung, too', INITIAL_LIVE_STATE, 0, {}, 10.49, {}],
    ['the title card gives way to the part', { ...INITIAL_LIVE_STATE, titleCard: true, titleCardStep: 2 }, 4, {}, 50.49, { titleCard: false }],
    ['without a track, the part is shown', INITIAL_LIVE_STATE, 3, { hasAudio: false }, null, { part: 3 }],
    ['a track without timings: shown by hand too', INITIAL_LIVE_STATE, 1, { untimed: true }, null, { part: 1 }],
  ])('%s', (_name, state, step, over, seek, after) => {
    const out = selectStep(state, step, ctx(over))
    if (seek === null) expect(out.effect).toEqual({ kind: 'none' })
    else expect((out.effect as { time: number }).time).toBeCloseTo(seek, 6)
    expect(out.state).toEqual({ ...state, titleCard: false, ...after })
  })

  it.each([-1, 6, 1.5])('step %s is not one: nothing changes', (step) => {
    expect(selectStep(INITIAL_LIVE_STATE, step, ctx())).toEqual({ state: INITIAL_LIVE_STATE, effect: { kind: 'none' } })
  })

  it('a step left out today is not offered', () => {
    expect(selectStep(INITIAL_LIVE_STATE, 2, ctx({ steps: leftOut([2]) }))).toEqual({ state: INITIAL_LIVE_STATE, effect: { kind: 'none' } })
  })
})

describe('the title card as the track goes on', () => {
  const ctx = (time: number, over: Partial<LiveContext> = {}): LiveContext => ({ hasAudio: true, steps, time, offsetMs: 0, ...over })
  // One "back" during the first verse puts the card up over it.
  const backAtFirst = applyLiveAction(INITIAL_LIVE_STATE, 'previousPart', ctx(12)).state

  it.each<[string, LiveState, LiveContext, boolean]>([
    ['stays while the track is in the part it went up over', backAtFirst, ctx(19.9), true],
    ['yields to the next part when the track reaches it', backAtFirst, ctx(20.5), false],
    ['from the introduction, yields to the first part', applyLiveAction(INITIAL_LIVE_STATE, 'previousPart', ctx(3)).state, ctx(10.5), false],
    ['home mid-hymn yields at the next part too', applyLiveAction(INITIAL_LIVE_STATE, 'titleCard', ctx(35)).state, ctx(40.5), false],
    ['the offset decides when the part is reached', backAtFirst, ctx(20.5, { offsetMs: 100 }), true],
    ['by hand nothing moves it', { ...backAtFirst }, ctx(30, { hasAudio: false }), true],
  ])('%s', (_name, state, context, up) => {
    expect(state.titleCard).toBe(true)
    expect(followTrack(state, context).titleCard).toBe(up)
  })

  it('hands back the same state while nothing changes', () => {
    expect(followTrack(INITIAL_LIVE_STATE, ctx(30))).toBe(INITIAL_LIVE_STATE)
    expect(followTrack(backAtFirst, ctx(15))).toBe(backAtFirst)
  })
})

describe('applyLiveAction: stepping by hand (no track)', () => {
  const byHand = { hasAudio: false, steps, time: 0, offsetMs: 0 }
  const walk = (actions: LiveAction[], from: LiveState = INITIAL_LIVE_STATE) =>
    actions.reduce((s, a) => applyLiveAction(s, a, byHand).state, from).part

  it.each<[string, LiveAction[], number]>([
    ['starts on the title card', [], -1],
    ['next shows the first part', ['nextPart'], 0],
    ['three nexts show the third part', ['nextPart', 'nextPart', 'nextPart'], 2],
    ['next stops at the last part', Array<LiveAction>(10).fill('nextPart'), 5],
    ['previous from the first part is the title card', ['nextPart', 'previousPart'], -1],
    ['previous never goes before the title card', ['previousPart', 'previousPart'], -1],
    ['home goes back to the title card', ['nextPart', 'nextPart', 'titleCard'], -1],
    ['black and blank leave the part alone', ['nextPart', 'toggleBlack', 'toggleBlank'], 0],
  ])('%s', (_name, actions, part) => {
    expect(walk(actions)).toBe(part)
  })

  it.each<[string, LiveAction[], number[], number]>([
    ['next passes over the parts left out', ['nextPart', 'nextPart', 'nextPart'], [2, 3], 4],
    ['previous passes over them back', ['nextPart', 'nextPart', 'nextPart', 'previousPart'], [2, 3], 1],
    ['next stops at the last sung part', Array<LiveAction>(10).fill('nextPart'), [4, 5], 3],
    ['previous with only left-out parts before is the title card', ['nextPart', 'previousPart'], [0], -1],
  ])('with parts left out: %s', (_name, actions, hidden, part) => {
    const ctx = { ...byHand, steps: leftOut(hidden) }
    expect(actions.reduce((s, a) => applyLiveAction(s, a, ctx).state, INITIAL_LIVE_STATE).part).toBe(part)
  })

  it('a part index beyond the hymn (another hymn was shorter) steps from its last part', () => {
    expect(walk(['previousPart'], { ...INITIAL_LIVE_STATE, part: 40 })).toBe(4)
  })

  it('a track without timings plays with space while the parts step by hand', () => {
    const untimed = { ...byHand, hasAudio: true, untimed: true }
    expect(applyLiveAction(INITIAL_LIVE_STATE, 'togglePlay', untimed).effect).toEqual({ kind: 'togglePlay' })
    expect(applyLiveAction(INITIAL_LIVE_STATE, 'nextPart', untimed)).toEqual({ state: { ...INITIAL_LIVE_STATE, part: 0 }, effect: { kind: 'none' } })
  })

  it('space does nothing without a track, and no step ever seeks', () => {
    for (const action of ['togglePlay', 'nextPart', 'previousPart', 'titleCard'] as LiveAction[]) {
      expect(applyLiveAction(INITIAL_LIVE_STATE, action, byHand).effect).toEqual({ kind: 'none' })
    }
  })
})

describe('applyLiveAction: screens', () => {
  const ctx = { hasAudio: true, steps, time: 0, offsetMs: 0 }
  it.each<[string, LiveAction[], string]>([
    ['b blacks out', ['toggleBlack'], 'black'],
    ['a second b brings the stage back', ['toggleBlack', 'toggleBlack'], 'normal'],
    ['w blanks', ['toggleBlank'], 'blank'],
    ['b over blank blacks out', ['toggleBlank', 'toggleBlack'], 'black'],
    ['w over black blanks', ['toggleBlack', 'toggleBlank'], 'blank'],
    ['c takes the words off for the rest view', ['toggleClear'], 'clear'],
    ['a second c brings them back', ['toggleClear', 'toggleClear'], 'normal'],
  ])('%s', (_name, actions, screen) => {
    expect(actions.reduce((s, a) => applyLiveAction(s, a, ctx).state, INITIAL_LIVE_STATE).screen).toBe(screen)
  })

  it.each<[LiveAction, string]>([['back', 'back'], ['help', 'help']])('%s is left to the page', (action, kind) => {
    expect(applyLiveAction(INITIAL_LIVE_STATE, action, ctx).effect).toEqual({ kind })
  })
})
