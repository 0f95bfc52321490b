import { describe, expect, it } from 'vitest'
import {
  applyLiveAction,
  clampOffset,
  firstTextLine,
  highlightTime,
  idleMessage,
  INITIAL_LIVE_STATE,
  liveKeyAction,
  LIVE_KEYS,
  messageClock,
  readStageMessage,
  scenePart,
  stageScene,
  type KeyInput,
  type LiveAction,
  type LiveState,
  type StageMessage,
} from '../../../app/utils/liveStage'
import { partAt } from '../../../app/utils/lyrics'
import { sampleHymn } from './hymnFixture'

// Steps at 10.48, 20.48, 30.48, 40.48, 50.48, 60.48.
const steps = sampleHymn().sequence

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
    expect(new Set(actions)).toEqual(new Set<LiveAction>(['togglePlay', 'nextPart', 'previousPart', 'toggleBlack', 'toggleBlank', 'titleCard', 'back', 'help']))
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
    ['previous in the first part shows the title card', 'previousPart', 12, 0, {}, null, { titleCard: true }],
    ['previous on the title card stays', 'previousPart', 12, 0, { titleCard: true }, null, { titleCard: true }],
    ['next from the title card shows what is sung, no seek', 'nextPart', 35, 0, { titleCard: true }, null, { titleCard: false }],
    ['home shows the title card, the track goes on', 'titleCard', 35, 0, {}, null, { titleCard: true }],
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
    const out = applyLiveAction(state(), action, { ...audio(time), hidden: [2, 3] })
    if (seek === null) expect(out.effect).toEqual({ kind: 'none' })
    else expect((out.effect as { time: number }).time).toBeCloseTo(seek, 6)
    expect(out.state).toEqual(state(after))
  })

  it('previous with only left-out parts before shows the title card', () => {
    const out = applyLiveAction(state(), 'previousPart', { ...audio(25), hidden: [0] })
    expect(out).toEqual({ state: state({ titleCard: true }), effect: { kind: 'none' } })
  })

  it('a seek lands inside the part it names, whatever the offset', () => {
    for (const offset of [-500, -130, 0, 70, 500]) {
      for (let k = 0; k < steps.length - 1; k++) {
        const at = steps[k]!.timestamp + 1 + offset / 1000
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
    const ctx = { ...byHand, hidden }
    expect(actions.reduce((s, a) => applyLiveAction(s, a, ctx).state, INITIAL_LIVE_STATE).part).toBe(part)
  })

  it('a part index beyond the hymn (another hymn was shorter) steps from its last part', () => {
    expect(walk(['previousPart'], { ...INITIAL_LIVE_STATE, part: 40 })).toBe(4)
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
  ])('%s', (_name, actions, screen) => {
    expect(actions.reduce((s, a) => applyLiveAction(s, a, ctx).state, INITIAL_LIVE_STATE).screen).toBe(screen)
  })

  it.each<[LiveAction, string]>([['back', 'back'], ['help', 'help']])('%s is left to the page', (action, kind) => {
    expect(applyLiveAction(INITIAL_LIVE_STATE, action, ctx).effect).toEqual({ kind })
  })
})

function message(extra: Partial<StageMessage> = {}): StageMessage {
  return { ...idleMessage(1000), hymnId: 7, seq: 3, duration: 70, ...extra }
}

describe('readStageMessage', () => {
  it('reads a message as sent', () => {
    expect(readStageMessage(structuredClone(message()))).toEqual(message())
  })

  it.each<[string, unknown, number[]]>([
    ['steps left out', [2, 3], [2, 3]],
    ['a page that hides nothing (no list)', undefined, []],
  ])('reads the hidden steps: %s', (_name, hidden, read) => {
    expect(readStageMessage({ ...message(), hidden })?.hidden).toEqual(read)
  })

  it('clamps an offset out of range', () => {
    expect(readStageMessage(message({ offsetMs: 9000 }))?.offsetMs).toBe(500)
  })

  it.each<[string, unknown]>([
    ['nothing', null],
    ['a string', 'state'],
    ['another message type', { ...message(), type: 'hello' }],
    ['a hymn id of text', { ...message(), hymnId: '7' }],
    ['a hymn id of zero', { ...message(), hymnId: 0 }],
    ['a time that is not a number', { ...message(), time: Number.NaN }],
    ['an unknown rendition', { ...message(), rendition: 'coro' }],
    ['an unknown screen', { ...message(), screen: 'red' }],
    ['an unknown end view', { ...message(), endView: 'list' }],
    ['a missing flag', { ...message(), playing: undefined }],
    ['hidden steps that are not a list', { ...message(), hidden: '2' }],
    ['a hidden step below zero', { ...message(), hidden: [-1] }],
    ['a hidden step of text', { ...message(), hidden: ['2'] }],
  ])('refuses %s', (_name, data) => {
    expect(readStageMessage(data)).toBeNull()
  })
})

describe('messageClock', () => {
  it.each([
    ['paused: the time sent', { playing: false, time: 12 }, 5000, 12],
    ['playing: runs on from the sample', { playing: true, time: 12, sampledAt: 1000 }, 3500, 14.5],
    ['playing: a sample from the future does not go back', { playing: true, time: 12, sampledAt: 4000 }, 3500, 12],
    ['playing: stops at the end of the track', { playing: true, time: 69, sampledAt: 1000, duration: 70 }, 9000, 70],
  ])('%s', (_name, extra, now, clock) => {
    expect(messageClock(message(extra as Partial<StageMessage>), now)).toBeCloseTo(clock, 9)
  })
})

describe('stageScene', () => {
  it.each<[string, Partial<StageMessage>, number, ReturnType<typeof stageScene>]>([
    ['no hymn is black', { hymnId: null }, 0, { kind: 'black' }],
    ['following the track', {}, 25, { kind: 'stage', time: 25, part: null, plain: false }],
    ['the offset moves the highlight', { offsetMs: 200 }, 25, { kind: 'stage', time: 24.8, part: null, plain: false }],
    ['printed text', { plain: true }, 25, { kind: 'stage', time: 25, part: null, plain: true }],
    ['black screen', { screen: 'black' }, 25, { kind: 'black' }],
    ['blank screen', { screen: 'blank' }, 25, { kind: 'blank' }],
    ['title card over the track', { titleCard: true }, 25, { kind: 'stage', time: 0, part: -1, plain: true }],
    ['by hand', { manual: true, part: 2 }, 0, { kind: 'stage', time: 0, part: 2, plain: true }],
    ['ended, hold the last part', { ended: true, endView: 'hold' }, 70, { kind: 'stage', time: 70, part: null, plain: false }],
    ['ended by hand, hold the part', { ended: true, endView: 'hold', manual: true, part: 5 }, 0, { kind: 'stage', time: 0, part: 5, plain: true }],
    ['ended, title card', { ended: true, endView: 'title' }, 70, { kind: 'stage', time: 0, part: -1, plain: true }],
    ['ended, black', { ended: true, endView: 'black' }, 70, { kind: 'black' }],
    ['black wins over the end view', { ended: true, endView: 'title', screen: 'black' }, 70, { kind: 'black' }],
  ])('%s', (_name, extra, clock, scene) => {
    const out = stageScene(message(extra), clock)
    if (out.kind === 'stage' && scene.kind === 'stage') {
      expect({ ...out, time: Math.round(out.time * 1000) / 1000 }).toEqual(scene)
    }
    else expect(out).toEqual(scene)
  })

  it.each<[Partial<StageMessage>, string]>([
    [{ screen: 'black' }, 'stage'],
    [{ screen: 'blank' }, 'stage'],
    [{ ended: true, endView: 'black' }, 'stage'],
    [{ hymnId: null }, 'black'],
  ])('beside an open projection the operator keeps seeing the words (%o)', (extra, kind) => {
    expect(stageScene(message(extra), 25, { ignoreScreen: true }).kind).toBe(kind)
  })

  it.each<[ReturnType<typeof stageScene>, number | null]>([
    [{ kind: 'black' }, null],
    [{ kind: 'stage', time: 25, part: null, plain: false }, 1],
    [{ kind: 'stage', time: 5, part: null, plain: false }, -1],
    [{ kind: 'stage', time: 0, part: 3, plain: true }, 3],
  ])('scenePart(%o) is %s', (scene, part) => {
    expect(scenePart(scene, steps)).toBe(part)
  })
})

describe('firstTextLine', () => {
  it.each([
    ['Cantad al Señor\r\ncon gozo', 'Cantad al Señor'],
    ['\r\n  \n  Su amor es grande  \nsu paz', 'Su amor es grande'],
    ['', ''],
  ])('%j → %j', (text, line) => {
    expect(firstTextLine(text)).toBe(line)
  })
})
