import { describe, expect, it } from 'vitest'
import type { Hymn, WordCue } from '../../../app/utils/catalogue'
import { hymnStage } from '../../../app/utils/hymnItem'
import { currentItem, wordRows } from '../../../app/utils/lyrics'
import {
  buildSeekPlan, filterSequence, firstLine, followSeekPlan, hiddenSteps, hideSteps, playOrder, verseOptions, verseSummary, type SeekPlan,
} from '../../../app/utils/seekPlan'
import { cuesFor, sampleHymn, TRACK_SECONDS } from './hymnFixture'

// sampleHymn sings verse 1, refrain, verse 2, refrain, verse 3, refrain; steps at 10.48,
// 20.48 ... 60.48 s, each part's first word 20 ms after its step time.
const choice = (skip: number[] = [], repeatRefrain = false) => ({ skip, repeatRefrain })

function refrainFirst(): Hymn {
  const h = sampleHymn()
  // refrain, verse 1, refrain, verse 2
  const [v1, r1, v2] = h.sequence
  return { ...h, sequence: [{ ...r1!, timestamp: 5.48 }, { ...v1!, timestamp: 10.48 }, { ...r1!, id: 601 }, { ...v2!, timestamp: 30.48 }] }
}

function splitRefrain(): Hymn {
  const h = sampleHymn()
  h.verses[0]!.contents.push({ id: 404, content: 'Gloria sin fin\r\nal Rey de amor' })
  const steps = [[41, 401], [40, 400], [40, 404], [42, 402], [40, 400], [40, 404]] as const
  h.sequence = steps.map(([verseId, verseContentId], k) => ({ id: 700 + k, position: k + 1, timestamp: 10.48 + 10 * k, verseId, verseContentId }))
  return h
}

describe('which steps are sung', () => {
  it.each([
    ['the whole hymn', sampleHymn(), choice(), [0, 1, 2, 3, 4, 5]],
    ['verse 2 and its refrain left out', sampleHymn(), choice([2]), [0, 1, 4, 5]],
    ['the first verse left out', sampleHymn(), choice([1]), [2, 3, 4, 5]],
    ['the last verse left out', sampleHymn(), choice([3]), [0, 1, 2, 3]],
    ['every verse left out counts as no choice', sampleHymn(), choice([1, 2, 3]), [0, 1, 2, 3, 4, 5]],
    ['a verse the hymn does not have', sampleHymn(), choice([9]), [0, 1, 2, 3, 4, 5]],
    ['the last refrain twice', sampleHymn(), choice([], true), [0, 1, 2, 3, 4, 5, 5]],
    ['the last kept refrain twice', sampleHymn(), choice([3], true), [0, 1, 2, 3, 3]],
    ['a refrain sung first always stays', refrainFirst(), choice([1]), [0, 3]],
    ['a refrain in two parts is repeated whole', splitRefrain(), choice([], true), [0, 1, 2, 3, 4, 5, 4, 5]],
  ])('%s', (_name, hymn, picked, expected) => {
    expect(playOrder(hymn, picked)).toEqual(expected)
  })

  it('offers the verses the recording sings and its refrain', () => {
    expect(verseOptions(sampleHymn())).toEqual({ verses: [1, 2, 3], hasRefrain: true })
    const noRefrain = sampleHymn()
    noRefrain.sequence = noRefrain.sequence.filter(s => s.verseId !== 40)
    expect(verseOptions(noRefrain)).toEqual({ verses: [1, 2, 3], hasRefrain: false })
  })

  it.each([
    [choice(), ''],
    [choice([2]), 'Estrofas 1, 3'],
    [choice([1, 2]), 'Estrofa 3'],
    [choice([], true), 'último coro dos veces'],
    [choice([3], true), 'Estrofas 1, 2 · último coro dos veces'],
  ])('summary of %j', (picked, text) => {
    expect(verseSummary(sampleHymn(), picked)).toBe(text)
  })

  it.each([
    [choice(), 'Cantad al Señor'],
    [choice([1]), 'Su amor es grande'],
  ])('first line for %j', (picked, line) => {
    expect(firstLine(sampleHymn(), picked)).toBe(line)
  })
})

function shifted(cues: WordCue[], from: number, by: number): WordCue[] {
  return cues.map(c => (c.times.start >= from && c.times.start < from + 9
    ? { ...c, times: { start: c.times.start + by, end: c.times.end + by } }
    : c))
}

describe('where the track jumps', () => {
  const hymn = sampleHymn()
  const cues = cuesFor(hymn)

  it.each([
    ['no jump for the whole hymn', choice(), cues, null],
    ['no jump without a timing file', choice([2]), null, null],
    ['no jump with an empty timing file', choice([2]), [], null],
    ['over verse 2 and its refrain', choice([2]), cues, [[0, 30.48], [50.49, null]]],
    ['from the introduction to verse 2', choice([1]), cues, [[0, 10.48], [30.49, null]]],
    ['stops before verse 3', choice([3]), cues, [[0, 50.48]]],
    ['back to the last refrain after its last word', choice([], true), cues, [[0, 64.5], [60.49, null]]],
    ['back to the last kept refrain before verse 3', choice([3], true), cues, [[0, 50.48], [40.49, 50.48]]],
    // The first word of verse 2 comes late: leave at its step time, enter at the word.
    ['a part whose first word comes late', choice([1]), shifted(cues, 30.5, 0.4), [[0, 10.48], [30.89, null]]],
    // Verse 3 starts singing before its step time: leave before the word, enter at the step time.
    ['a part whose first word comes early', choice([2]), shifted(cues, 50.5, -0.03), [[0, 30.48], [50.49, null]]],
    ['a skipped part that starts early is left before its word', choice([3]), shifted(cues, 50.5, -0.03), [[0, 50.45]]],
  ])('%s', (_name, picked, timing, expected) => {
    const plan = buildSeekPlan(hymn, timing, picked)
    if (expected === null) {
      expect(plan).toBeNull()
      return
    }
    const got = plan!.segments.map(s => [s.from, s.to])
    expect(got.length).toBe(expected.length)
    got.forEach(([from, to], i) => {
      expect(from).toBeCloseTo(expected[i]![0]!, 6)
      if (expected[i]![1] === null) expect(to).toBeNull()
      else expect(to).toBeCloseTo(expected[i]![1]!, 6)
    })
  })

  it('whole-second step times take the timing file\'s first word', () => {
    const h = sampleHymn()
    h.sequence = h.sequence.map(s => ({ ...s, timestamp: Math.round(s.timestamp) }))
    const plan = buildSeekPlan(h, cuesFor(sampleHymn()), choice([1]))!
    expect(plan.segments[0]!.to).toBe(10)
    expect(plan.segments[1]!.from).toBeCloseTo(30.49, 6)
  })

  it('a repeat of a closing refrain without timed words is dropped, the skip stays', () => {
    const noLastWords = cues.filter(c => c.times.start < 60)
    expect(buildSeekPlan(hymn, noLastWords, choice([], true))).toBeNull()
    expect(buildSeekPlan(hymn, noLastWords, choice([2], true))!.segments.map(s => s.to)).toEqual([30.48, null])
  })
})

describe('following the plan while playing', () => {
  const skipTwo: SeekPlan = { segments: [{ from: 0, to: 30.48 }, { from: 50.49, to: null }], shown: [] }
  const endEarly: SeekPlan = { segments: [{ from: 0, to: 50.48 }], shown: [] }
  const repeat: SeekPlan = { segments: [{ from: 0, to: 64.5 }, { from: 60.49, to: null }], shown: [] }

  it.each([
    ['inside the first stretch', skipTwo, 0, 12, { segment: 0 }],
    ['crossing its end jumps', skipTwo, 0, 30.5, { segment: 1, seekTo: 50.49 }],
    ['a seek that lands a little early stays', skipTwo, 1, 50.4, { segment: 1 }],
    ['to the end of the track', skipTwo, 1, 74, { segment: 1 }],
    ['dragged into a left-out verse: on to the next stretch', skipTwo, 0, 40, { segment: 1, seekTo: 50.49 }],
    ['dragged back to the start', skipTwo, 1, 5, { segment: 0 }],
    ['the last stretch ends the hymn', endEarly, 0, 50.5, { segment: 0, end: true }],
    ['dragged past the last stretch ends it', endEarly, 0, 60, { segment: 0, end: true }],
    ['the refrain turns back once', repeat, 0, 64.55, { segment: 1, seekTo: 60.49 }],
    ['and the second time runs on', repeat, 1, 64.55, { segment: 1 }],
  ])('%s', (_name, plan, segment, t, expected) => {
    expect(followSeekPlan(plan, segment, t)).toEqual(expected)
  })

  // The whole track at 60 frames a second, as the player's frame loop sees it.
  function playThrough(picked: ReturnType<typeof choice>) {
    const hymn = sampleHymn()
    const cues = cuesFor(hymn)
    const plan = buildSeekPlan(hymn, cues, picked)!
    const staged = hymnStage(filterSequence(hymn, plan))
    const sungParts: number[] = []
    const litWords: string[] = []
    let segment = 0
    let t = 0
    for (let frames = 0; frames < 100_000 && t < TRACK_SECONDS; frames++) {
      t += 1 / 60
      const step = followSeekPlan(plan, segment, t)
      segment = step.segment
      if (step.end) break
      // After a jump the same part may come again (a repeated refrain): count it anew.
      let jumped = false
      if (step.seekTo !== undefined) {
        t = step.seekTo
        jumped = true
      }
      const item = currentItem(staged, t, TRACK_SECONDS)
      if (!item) continue
      const position = item.step + 1
      if (jumped || sungParts.at(-1) !== position) sungParts.push(position)
      const lit = wordRows(item, cues, t).flat().find(w => w.isCurrent)
      if (lit && litWords.at(-1) !== `${position}:${lit.text}`) litWords.push(`${position}:${lit.text}`)
    }
    return { sungParts, litWords }
  }

  it.each([
    [choice([2]), [1, 2, 5, 6]],
    [choice([1]), [3, 4, 5, 6]],
    [choice([3]), [1, 2, 3, 4]],
    [choice([], true), [1, 2, 3, 4, 5, 6, 6]],
    [choice([1, 3], true), [3, 4, 4]],
  ])('played through with %j, only the chosen parts appear, each word lit in its own part', (picked, parts) => {
    const { sungParts, litWords } = playThrough(picked)
    expect(sungParts).toEqual(parts)
    const hymn = sampleHymn()
    const expectedWords = parts.flatMap((position) => {
      const step = hymn.sequence[position - 1]!
      return cuesFor(hymn).filter(c => c.times.start >= step.timestamp && c.times.start < step.timestamp + 9)
        .map(c => `${position}:${c.text}`)
    })
    expect(litWords).toEqual(expectedWords)
  })

  it('the stage draws nothing of a part left out, whatever the time', () => {
    const hymn = sampleHymn()
    const staged = hymnStage(filterSequence(hymn, buildSeekPlan(hymn, cuesFor(hymn), choice([2]))))
    expect(currentItem(staged, 35, TRACK_SECONDS)).toBeNull()
    expect(currentItem(staged, 45, TRACK_SECONDS)).toBeNull()
    expect(currentItem(staged, 55, TRACK_SECONDS)?.step).toBe(4)
    expect(filterSequence(hymn, null)).toBe(hymn)
  })

  it.each([
    [choice([2]), [2, 3]],
    [choice([3]), [4, 5]],
    [choice([1, 3], true), [0, 1, 4, 5]],
    [choice(), []],
  ])('the projection hides the same steps as the stage for %j', (picked, hidden) => {
    const hymn = sampleHymn()
    const plan = buildSeekPlan(hymn, cuesFor(hymn), picked)
    expect(hiddenSteps(plan)).toEqual(hidden)
    expect(hideSteps(hymn, hiddenSteps(plan))).toEqual(filterSequence(hymn, plan))
  })
})
