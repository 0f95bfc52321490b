import { describe, expect, it } from 'vitest'
import { itemEnd, itemLine, leaveOutSteps, shownStep, stepLabels } from '../../../app/utils/presentationItem'
import { filterHymns } from '../../../app/utils/search'
import { rankHymns } from '../../../app/utils/searchRank'
import type { Song } from '../../../app/utils/song'
import { choiceSummary } from '../../../app/utils/seekPlan'
import { plannedSongItem, plannedSongLines, songItem, songPath, songVerses } from '../../../app/utils/songItem'
import { isSongHit, songSearchEntries } from '../../../app/utils/songSearch'
import { cue, sampleHymn } from './hymnFixture'

function song(extra: Partial<Song> = {}): Song {
  return {
    id: 'c0ffee',
    title: 'Dios es amor',
    author: '',
    copyright: '',
    parts: [{ name: 'v1', lines: ['Dios es amor', 'y en amor vive'] }, { name: 'c', lines: ['Aleluya'] }, { name: 'v2', lines: ['El que ama'] }],
    order: ['v1', 'c', 'v2', 'c'],
    timings: null,
    recording: null,
    createdAt: '',
    updatedAt: '',
    ...extra,
  }
}

describe('songItem', () => {
  it('gives the stage the parts in sung order, stepped by hand without a marked recording', () => {
    const item = songItem(song())
    expect(item.ref).toEqual({ kind: 'song', id: 'c0ffee' })
    expect(item.parts.map(p => [p.label, p.refrain, p.verse])).toEqual([['Estrofa 1', false, 1], ['Coro', true, undefined], ['Estrofa 2', false, 2]])
    expect(item.steps).toEqual([{ part: 0, at: null }, { part: 1, at: null }, { part: 2, at: null }, { part: 1, at: null }])
    expect(item.audio).toBeNull()
    expect(itemLine(item, shownStep(item, 0)!)).toBe('Aleluya')
  })

  it('times the steps from the marks of its recording', () => {
    const cues = [cue(1, 1, 2, 'Dios')]
    const item = songItem(song({
      recording: { file: 'c0ffee-1.ogg', type: 'audio/ogg', name: 'e.ogg', size: 1 },
      timings: { cues, starts: [1, 8, 12, 20] },
    }))
    expect(item.steps.map(s => s.at)).toEqual([1, 8, 12, 20])
    expect(item.cues).toBe(cues)
    expect(item.audio).toEqual({ source: 'song-recording', songId: 'c0ffee', type: 'audio/ogg' })
    // Marks made for another order time nothing.
    expect(songItem(song({ recording: item.audio && { file: 'x', type: 'audio/ogg', name: '', size: 1 }, timings: { cues, starts: [1, 8] } })).steps.every(s => s.at === null)).toBe(true)
  })

  it('leaves out a verse as the plan does for hymns', () => {
    const item = leaveOutSteps(songItem(song()), [2])
    expect(item.steps.map(s => s.part)).toEqual([0, 1, -1, 1])
  })

  it('is left out by the plan\'s verses, the choruses always sung', () => {
    const record = song()
    expect(plannedSongItem(record, { skip: [2] }).steps.map(s => s.part)).toEqual([0, 1, -1, 1])
    expect(plannedSongItem(record, { skip: [1, 2] }).steps.map(s => s.part)).toEqual([-1, 1, -1, 1])
    // Sung whole, it is the song's own item, made once.
    expect(plannedSongItem(record, null)).toBe(songItem(record))
  })

  it.each([
    ['the whole song', [], 'Dios es amor', ''],
    ['the second verse left out', [2], 'Dios es amor', 'Estrofa 1'],
    ['the first verse left out: sung from the chorus', [1], 'Aleluya', 'Estrofa 2'],
    ['every verse left out', [1, 2], 'Aleluya', ''],
    ['a verse it does not have', [7], 'Dios es amor', ''],
  ])('prints %s as the stage sings it', (_name, skip, firstLine, verses) => {
    expect(plannedSongLines(song(), { skip })).toEqual({ firstLine, verses })
  })

  it('has a page of its own', () => {
    expect(songPath('a b')).toBe('/cantos/canto?id=a%20b')
  })
})

describe('a song\'s parts as the operator picks them', () => {
  it.each<[string, string[], string[]]>([
    ['each verse once, the chorus after each', ['v1', 'c', 'v2', 'c'], ['Estrofa 1', 'Coro', 'Estrofa 2', 'Coro']],
    ['a verse sung again tells which time', ['v1', 'c', 'v2', 'c', 'v2', 'c'], ['Estrofa 1', 'Coro', 'Estrofa 2', 'Coro', 'Estrofa 2 (2.ª vez)', 'Coro']],
    ['the first verse three times', ['v1', 'v1', 'c', 'v1'], ['Estrofa 1', 'Estrofa 1 (2.ª vez)', 'Coro', 'Estrofa 1 (3.ª vez)']],
  ])('%s', (_name, order, labels) => {
    expect(stepLabels(songItem(song({ order })))).toEqual(labels)
  })

  it('a step left out today has no label and is not counted', () => {
    const item = leaveOutSteps(songItem(song({ order: ['v2', 'c', 'v2'] })), [0])
    expect(stepLabels(item)).toEqual(['', 'Coro', 'Estrofa 2'])
  })

  it.each([
    [{ kind: 'song', id: 'c0ffee' } as const, 'fin del canto'],
    [{ kind: 'hymn', id: '219' } as const, 'fin del himno'],
    [{ kind: 'passage', id: 'Juan 3:16' } as const, 'fin del pasaje'],
    [null, ''],
  ])('after the last part of %o outside a plan: "%s"', (ref, text) => {
    expect(itemEnd(ref)).toBe(text)
  })
})

describe('a planned song\'s verses on the plan', () => {
  const three = songItem(song({ parts: [{ name: 'v1', lines: ['Uno'] }, { name: 'c', lines: ['Coro'] }, { name: 'v2', lines: ['Dos'] }, { name: 'v3', lines: ['Tres'] }] }))
  it.each<[string, number[], string]>([
    ['everything sung', [], ''],
    ['one left out', [2], 'Estrofas 1, 3'],
    ['one kept', [1, 3], 'Estrofa 2'],
  ])('sums up the choice: %s', (_name, skip, text) => {
    // A song never sings "the last refrain twice", whatever the entry says.
    expect(choiceSummary({ verses: songVerses(three), hasRefrain: false }, { skip, repeatRefrain: true })).toBe(text)
  })
})

describe('own songs in the list search', () => {
  const hymns = [sampleHymn()]
  const entries = songSearchEntries([song(), song({ id: 'b', title: 'Cantad al Señor con gozo', parts: [{ name: 'v1', lines: ['Con júbilo'] }] })])

  it('finds a song by its title and by any line, ranked with the hymns', () => {
    const all = [...hymns, ...entries]
    expect(filterHymns(all, 'en amor vive').map(h => h.title)).toEqual(['Dios es amor'])
    const ranked = rankHymns(filterHymns(all, 'cantad al señor'), 'cantad al señor')
    expect(ranked.map(h => [h.title, isSongHit(h)])).toEqual([['Cantad al Señor', false], ['Cantad al Señor con gozo', true]])
  })

  it('is never chosen by a typed number', () => {
    expect(filterHymns([...hymns, ...entries], '0')).toEqual([])
    expect(filterHymns([...hymns, ...entries], '7').map(h => h.title)).toEqual(['Cantad al Señor'])
  })

  it('keeps one record per song, so its texts are folded once', () => {
    const s = song()
    expect(songSearchEntries([s])[0]).toBe(songSearchEntries([s])[0])
  })
})
