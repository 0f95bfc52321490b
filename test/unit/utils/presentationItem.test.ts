import { describe, expect, it } from 'vitest'
import { hymnIdOf, hymnItem, hymnRef } from '../../../app/utils/hymnItem'
import {
  isTimed, itemKey, itemLine, leaveOutSteps, printedLines, readItemRef, sameItem, shownStep,
} from '../../../app/utils/presentationItem'
import { buildSeekPlan, hiddenSteps } from '../../../app/utils/seekPlan'
import { cuesFor, sampleHymn } from './hymnFixture'

const hymn = sampleHymn()

describe('printedLines', () => {
  it.each([
    ['a footnote marker', 'Mi alma canta con gratitud sincera (*)\r\ny el cielo entero', ['Mi alma canta con gratitud sincera', 'y el cielo entero']],
    ['markers of several signs', 'Santo (**) es\n(†) el Señor (1*)', ['Santo es', 'el Señor']],
    ['a lone asterisk', '* Gloria a Dios *', ['Gloria a Dios']],
    ['words in brackets stay', 'Aleluya (bis)\n(coro) Gloria', ['Aleluya (bis)', '(coro) Gloria']],
    ['an asterisk inside a word stays', 'Ama*do', ['Ama*do']],
    ['blank lines and runs of spaces', '  Gloria   a Dios \r\n\r\n  en lo alto ', ['Gloria a Dios', 'en lo alto']],
    ['nothing', '', []],
  ])('%s', (_name, text, lines) => {
    expect(printedLines(text)).toEqual(lines)
  })
})

describe('a hymn as an item', () => {
  const item = hymnItem(hymn, cuesFor(hymn))

  it('has its number, title, track and word timings', () => {
    expect(item.ref).toEqual({ kind: 'hymn', id: '7' })
    expect({ badge: item.badge, title: item.title }).toEqual({ badge: '7', title: 'Cantad al Señor' })
    expect(item.audio).toEqual({ source: 'hymn-track', hymnId: 7, number: 7, mp3Filename: '007 - Cantad al Senor.mp3', hasAcapella: true })
    expect(item.cues).toHaveLength(cuesFor(hymn).length)
  })

  it('has each verse part once, labelled, the refrain set apart', () => {
    expect(item.parts.map(p => [p.label, p.refrain, p.verse ?? null, p.lines[0]])).toEqual([
      ['Coro', true, null, '¡Gloria, gloria!'],
      ['Estrofa 1', false, 1, 'Cantad al Señor'],
      ['Estrofa 2', false, 2, 'Su amor es grande'],
      ['Estrofa 3', false, 3, 'Venid, oh pueblos, con voz triunfal'],
    ])
  })

  it('shows them in sung order, timed by the sequence', () => {
    expect(item.steps).toEqual([
      { part: 1, at: 10.48 }, { part: 0, at: 20.48 }, { part: 2, at: 30.48 },
      { part: 0, at: 40.48 }, { part: 3, at: 50.48 }, { part: 0, at: 60.48 },
    ])
    expect(isTimed(item)).toBe(true)
    expect(isTimed({ steps: [{ part: 0, at: null }] })).toBe(false)
    expect(isTimed({ steps: [] })).toBe(false)
  })

  it('a step whose verse is gone shows no words; one whose part is gone, an empty block', () => {
    const record = { ...hymn, sequence: [{ ...hymn.sequence[0]!, verseId: 999 }, { ...hymn.sequence[1]!, verseContentId: 999 }] }
    const { steps, parts } = hymnItem(record)
    expect(steps[0]!.part).toBe(-1)
    expect(parts[steps[1]!.part]).toEqual({ label: 'Coro', lines: [], refrain: true })
  })

  it('without a track file name it has no audio', () => {
    const { mp3Filename: _, ...noTrack } = hymn
    expect(hymnItem(noTrack).audio).toBeNull()
  })
})

describe('what comes next on the stage', () => {
  // Verse 2 left out: its part and the refrain sung after it are not shown today.
  const plan = buildSeekPlan(hymn, cuesFor(hymn), { skip: [2], repeatRefrain: false })
  const today = leaveOutSteps(hymnItem(hymn), hiddenSteps(plan))

  it.each<[string, number, 1 | -1, number | null]>([
    ['after the first refrain, verse 3 (not the end)', 1, 1, 4],
    ['from the title card, the first part', -1, 1, 0],
    ['after the last refrain, nothing', 5, 1, null],
    ['back from verse 3, the first refrain', 4, -1, 1],
    ['back from the first part, nothing', 0, -1, null],
  ])('%s', (_name, from, direction, next) => {
    expect(shownStep(today, from, direction)).toBe(next)
  })

  it('names the next part by its first line, markers out', () => {
    expect(itemLine(today, 4)).toBe('Venid, oh pueblos, con voz triunfal')
    expect(itemLine(today, 2)).toBe('')
    const marked = hymnItem({ ...hymn, verses: hymn.verses.map(v => v.number === 0 ? { ...v, contents: [{ id: 400, content: 'Gloria (*)\naleluya' }] } : v) })
    expect(itemLine(marked, 1)).toBe('Gloria')
  })
})

describe('item references', () => {
  it.each<[string, unknown, ReturnType<typeof readItemRef>]>([
    ['a hymn', { kind: 'hymn', id: '219' }, { kind: 'hymn', id: '219' }],
    ['a passage, spaces trimmed', { kind: 'passage', id: ' Juan 3:16 ' }, { kind: 'passage', id: 'Juan 3:16' }],
    ['an unknown kind', { kind: 'video', id: '1' }, null],
    ['a number id', { kind: 'hymn', id: 219 }, null],
    ['an empty id', { kind: 'song', id: '' }, null],
    ['an id past any reference', { kind: 'song', id: 'x'.repeat(201) }, null],
    ['a list', [{ kind: 'hymn', id: '1' }], null],
  ])('%s', (_name, data, ref) => {
    expect(readItemRef(data)).toEqual(ref)
  })

  it('tell items apart by kind and id', () => {
    expect(sameItem(hymnRef(7), { kind: 'hymn', id: '7' })).toBe(true)
    expect(sameItem(hymnRef(7), { kind: 'song', id: '7' })).toBe(false)
    expect(sameItem(hymnRef(7), null)).toBe(false)
    expect(itemKey(hymnRef(7))).toBe('hymn:7')
  })

  it.each<[unknown, number | null]>([
    [hymnRef(219), 219],
    [{ kind: 'hymn', id: '007' }, null],
    [{ kind: 'song', id: '219' }, null],
    [null, null],
  ])('the hymn of %j is %s', (ref, id) => {
    expect(hymnIdOf(ref as Parameters<typeof hymnIdOf>[0])).toBe(id)
  })
})
