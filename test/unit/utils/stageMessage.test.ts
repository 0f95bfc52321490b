import { describe, expect, it } from 'vitest'
import { hymnItem, hymnRef } from '../../../app/utils/hymnItem'
import type { StageItem } from '../../../app/utils/presentationItem'
import {
  idleMessage, itemFor, messageClock, readItemMessage, readRestMessage, readStageMessage, scenePart, stageScene, type StageMessage,
} from '../../../app/utils/stageMessage'
import { cuesFor, sampleHymn } from './hymnFixture'

const hymn = sampleHymn()
// Steps at 10.48, 20.48, 30.48, 40.48, 50.48, 60.48.
const { steps } = hymnItem(hymn)

function message(extra: Partial<StageMessage> = {}): StageMessage {
  return { ...idleMessage(1000), item: hymnRef(7), seq: 3, duration: 70, ...extra }
}

describe('readStageMessage', () => {
  it('reads a message as sent', () => {
    expect(readStageMessage(structuredClone(message()))).toEqual(message())
  })

  it('reads an item of any kind, and no item', () => {
    expect(readStageMessage(message({ item: { kind: 'passage', id: 'Juan 3:16-18' } }))?.item).toEqual({ kind: 'passage', id: 'Juan 3:16-18' })
    expect(readStageMessage(message({ item: null }))?.item).toBeNull()
  })

  it('clamps an offset out of range', () => {
    expect(readStageMessage(message({ offsetMs: 9000 }))?.offsetMs).toBe(500)
  })

  it.each<[string, unknown]>([
    ['nothing', null],
    ['a string', 'state'],
    ['another message type', { ...message(), type: 'hello' }],
    ['an item named by a bare number', { ...message(), item: 7 }],
    ['an item of an unknown kind', { ...message(), item: { kind: 'video', id: '7' } }],
    ['an item without its id', { ...message(), item: { kind: 'hymn' } }],
    ['a time that is not a number', { ...message(), time: Number.NaN }],
    ['an unknown rendition', { ...message(), rendition: 'coro' }],
    ['an unknown screen', { ...message(), screen: 'red' }],
    ['an unknown end view', { ...message(), endView: 'list' }],
    ['a missing flag', { ...message(), playing: undefined }],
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
    ['no item is the rest view', { item: null }, 0, { kind: 'rest' }],
    ['the words cleared: the rest view', { screen: 'clear' }, 25, { kind: 'rest' }],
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
    [{ item: null }, 'rest'],
    [{ screen: 'clear' }, 'stage'],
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

describe('the rest message', () => {
  const jpeg = 'data:image/jpeg;base64,/9j/4AAQSkZJRg=='
  it.each<[string, unknown, string | null | undefined]>([
    ['a picture', { type: 'rest', picture: jpeg }, jpeg],
    ['no picture: black', { type: 'rest', picture: null }, null],
    ['another message', { type: 'item', picture: jpeg }, undefined],
    ['an address of another kind', { type: 'rest', picture: 'https://example.org/logo.png' }, undefined],
    ['a script dressed as a picture', { type: 'rest', picture: 'data:text/html;base64,PHNjcmlwdD4=' }, undefined],
    ['a picture past any wall', { type: 'rest', picture: `data:image/png;base64,${'A'.repeat(9 * 1024 * 1024)}` }, undefined],
  ])('%s', (_name, data, picture) => {
    expect(readRestMessage(data)).toBe(picture)
  })
})

describe('the item message', () => {
  const item = (): StageItem => {
    const { ref, badge, title, parts, steps: itemSteps } = hymnItem(hymn, cuesFor(hymn))
    return { ref, badge, title, parts, steps: itemSteps, cues: cuesFor(hymn) }
  }
  const sent = (over: Record<string, unknown> = {}) => structuredClone({ type: 'item', item: { ...item(), ...over } })

  it('reads an item as sent, and "no item"', () => {
    expect(readItemMessage(sent())).toEqual(item())
    expect(readItemMessage({ type: 'item', item: null })).toBeNull()
    expect(readItemMessage(sent({ cues: null }))?.cues).toBeNull()
  })

  it('carries a passage screen\'s caption to the wall', () => {
    const parts = [{ label: 'Juan 3:16', lines: ['¹⁶ Porque de tal manera amó Dios al mundo'], refrain: false, caption: 'Juan 3:16 · RV1909' }]
    expect(readItemMessage(sent({ ref: { kind: 'passage', id: 'John.3.16@spaRV1909eb' }, parts, steps: [{ part: 0, at: null }], cues: null }))?.parts).toEqual(parts)
    expect(readItemMessage(sent({ parts: [{ ...parts[0], caption: 7 }], steps: [] }))).toBeUndefined()
  })

  it.each<[string, unknown]>([
    ['another message', { type: 'state' }],
    ['an item without a reference', sent({ ref: undefined })],
    ['a step naming a part that is not there', sent({ steps: [{ part: 99, at: 1 }] })],
    ['a step time of text', sent({ steps: [{ part: 0, at: '1' }] })],
    ['a part whose lines are not texts', sent({ parts: [{ label: 'Coro', lines: [1], refrain: true }] })],
    ['a cue without times', sent({ cues: [{ id: 1, text: 'a' }] })],
    ['a list of parts past any item', sent({ parts: Array.from({ length: 2001 }, () => ({ label: '', lines: [], refrain: false })), steps: [] })],
  ])('refuses %s', (_name, data) => {
    expect(readItemMessage(data)).toBeUndefined()
  })

  it('a screen draws only the item the state names, the one before until the next state names the new', () => {
    const next = { ...item(), ref: hymnRef(8), title: 'Otro' }
    expect(itemFor(message(), [item()])).toEqual(item())
    expect(itemFor(message(), [next, item()])).toEqual(item())
    expect(itemFor(message({ item: hymnRef(8) }), [next, item()])).toEqual(next)
    expect(itemFor(message({ item: hymnRef(8) }), [item()])).toBeNull()
    expect(itemFor(message({ item: { kind: 'song', id: '7' } }), [item()])).toBeNull()
    expect(itemFor(message(), [])).toBeNull()
  })
})
