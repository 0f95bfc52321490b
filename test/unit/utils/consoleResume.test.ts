import { describe, expect, it } from 'vitest'
import { consoleSnapshotText, readConsoleSnapshot, type ConsoleSnapshot } from '../../../app/utils/consoleResume'

const kept: ConsoleSnapshot = {
  live: { ref: { kind: 'hymn', id: '219' }, start: { time: 17.4, playing: true, live: { screen: 'normal', titleCard: false, titleCardStep: -1, part: 2 } } },
  preview: { kind: 'hymn', id: '477' },
  screen: 'clear',
}
const text = (change: Record<string, unknown>) => JSON.stringify({ ...kept, ...change })
const liveText = (change: Record<string, unknown>) => text({ live: { ...kept.live, ...change } })
const startText = (change: Record<string, unknown>) => liveText({ start: { ...kept.live!.start, ...change } })

describe('readConsoleSnapshot', () => {
  it.each<[string, ConsoleSnapshot]>([
    ['a live hymn, its part and the next in the preview', kept],
    ['a live song paused on its title card', { ...kept, live: { ref: { kind: 'song', id: 's-1' }, start: { time: 0, playing: false, live: { screen: 'black', titleCard: true, titleCardStep: 0, part: -1 } } } }],
    ['an item sent live whose player had not started', { ...kept, live: { ref: { kind: 'hymn', id: '3' }, start: null } }],
    ['a start from before the part was kept', { ...kept, live: { ref: { kind: 'hymn', id: '3' }, start: { time: 4, playing: true } } }],
    ['nothing live nor previewed, the wall black', { live: null, preview: null, screen: 'black' }],
  ])('gives back %s', (_, snapshot) => {
    expect(readConsoleSnapshot(consoleSnapshotText(snapshot))).toEqual(snapshot)
  })

  it.each<[string, string | null]>([
    ['nothing kept', null],
    ['not JSON', '{"live":'],
    ['not an object', '[]'],
    ['an unknown wall', text({ screen: 'white' })],
    ['no wall', text({ screen: undefined })],
    ['a preview that names no item', text({ preview: { kind: 'hymn' } })],
    ['a live item of an unknown kind', liveText({ ref: { kind: 'video', id: '1' } })],
    ['a live entry without its start', liveText({ start: undefined })],
    ['a negative track time', startText({ time: -3 })],
    ['a track time that is no number', startText({ time: '17' })],
    ['a part below the title card', startText({ live: { screen: 'normal', titleCard: false, titleCardStep: -1, part: -2 } })],
  ])('%s reads as none', (_, stored) => {
    expect(readConsoleSnapshot(stored)).toBeNull()
  })

  it('keeps nothing but the fields it knows', () => {
    const stored = JSON.stringify({ ...kept, extra: 1, live: { ...kept.live, other: 2, ref: { kind: 'hymn', id: '219', x: 3 } } })
    expect(readConsoleSnapshot(stored)).toEqual(kept)
  })
})
