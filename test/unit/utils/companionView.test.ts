import { describe, expect, it } from 'vitest'
import { emptyContext, type CompanionContext } from '../../../app/utils/companion'
import { companionView, overlayRows } from '../../../app/utils/companionView'
import { hymnItem, hymnRef } from '../../../app/utils/hymnItem'
import { idleMessage, type StageMessage } from '../../../app/utils/stageMessage'
import { cuesFor, sampleHymn } from './hymnFixture'

const hymn = sampleHymn()
const item = hymnItem(hymn, cuesFor(hymn))
// Steps at 10.48 (verse 1), 20.48 (refrain), 30.48 (verse 2), 40.48, 50.48 (verse 3), 60.48.
const context: CompanionContext = {
  ...emptyContext(),
  plan: [{ label: '7', title: 'Cantad al Señor' }, { label: '245', title: 'Castillo fuerte' }],
  current: 0,
}

function message(extra: Partial<StageMessage> = {}): StageMessage {
  return { ...idleMessage(0), item: hymnRef(7), seq: 1, duration: 75, time: 12, sampledAt: 0, ...extra }
}

describe('companionView', () => {
  it('reads the part, what follows, the next item and the times from the projection\'s messages', () => {
    const v = companionView(message(), item, context, 0)
    expect(v.scene.kind).toBe('stage')
    expect([v.step, v.partLabel, v.nextLine, v.nextItem]).toEqual([0, 'Estrofa 1', '¡Gloria, gloria!', '245 · Castillo fuerte'])
    expect([v.elapsed, v.remaining]).toEqual([12, 63])
    expect(v.title).toBe('7 · Cantad al Señor')
  })

  it('runs the track\'s clock between messages', () => {
    const v = companionView(message({ playing: true }), item, context, 9_000)
    expect([v.step, v.partLabel, v.elapsed]).toEqual([1, 'Coro', 21])
  })

  it('jumps straight to the part a state names, whatever came before', () => {
    const parts = [12, 52, 31].map(time => companionView(message({ time }), item, context, 0).partLabel)
    expect(parts).toEqual(['Estrofa 1', 'Estrofa 3', 'Estrofa 2'])
  })

  it('keeps the words for the platform while the wall is black', () => {
    const v = companionView(message({ screen: 'black' }), item, context, 0)
    expect(v.scene.kind).toBe('black')
    expect(v.stand.kind).toBe('stage')
    expect(v.partLabel).toBe('Estrofa 1')
  })

  it.each([
    ['no item on the stage', message({ item: null }), item],
    ['the item of another state (stale)', message({ item: hymnRef(9) }), item],
    ['no item sent yet', message(), null],
  ])('draws nothing with %s', (_n, m, received) => {
    const v = companionView(m, received, context, 0)
    expect([v.scene.kind, v.item, v.partLabel]).toEqual(['black', null, ''])
  })

  it.each([
    ['the last item of the plan', { ...context, current: 1 }, ''],
    ['an item not in the plan', { ...context, current: -1 }, ''],
  ])('names no next item at %s', (_n, ctx, next) => {
    expect(companionView(message(), item, ctx, 0).nextItem).toBe(next)
  })

  it('has no times for lyrics stepped by hand', () => {
    const v = companionView(message({ manual: true, part: 2 }), item, context, 0)
    expect([v.partLabel, v.elapsed, v.remaining]).toEqual(['Estrofa 2', null, null])
  })
})

describe('overlayRows', () => {
  const text = (rows: ReturnType<typeof overlayRows>) => rows.map(r => r.map(w => (w.isCurrent ? `[${w.text}]` : w.text)).join(' '))

  it('shows the line being sung with its lit word, and the next', () => {
    // Verse 1 starts at 10.50, a word every 0.8 s: "Cantad al Señor / con gozo y canción".
    const m = message({ time: 11.4 })
    expect(text(overlayRows(companionView(m, item, context, 0), m))).toEqual(['Cantad [al] Señor', 'con gozo y canción'])
  })

  it('keeps two lines at the last line of a part', () => {
    const m = message({ time: 13.5 })
    expect(text(overlayRows(companionView(m, item, context, 0), m))).toEqual(['Cantad al Señor', '[con] gozo y canción'])
  })

  it.each([
    ['black', message({ screen: 'black' })],
    ['the title card', message({ titleCard: true })],
    ['before the first part', message({ time: 2 })],
  ])('shows nothing on %s', (_n, m) => {
    expect(overlayRows(companionView(m, item, context, 0), m)).toEqual([])
  })

  it('shows the printed lines when the operator steps by hand', () => {
    const m = message({ manual: true, part: 4 })
    expect(text(overlayRows(companionView(m, item, context, 0), m))).toEqual(['Venid, oh pueblos, con voz triunfal'])
  })
})
