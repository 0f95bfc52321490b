import { describe, expect, it } from 'vitest'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import LyricStage from '~/components/hymn/LyricStage.vue'
import { hymnItem } from '~/utils/hymnItem'

const hymn = {
  id: 42,
  number: 42,
  title: 'Canto de prueba',
  verses: [
    { id: 7, number: 1, contents: [
      { id: 70, content: 'Alzad la voz\r\ncantad al Rey' },
      { id: 71, content: 'uno\r\ndos\r\ntres\r\ncuatro\r\ncinco' },
      { id: 72, content: 'primera línea\nsegunda línea\ntercera línea' },
    ] },
  ],
  sequence: [
    { id: 1, position: 1, timestamp: 10, verseId: 7, verseContentId: 70 },
    { id: 2, position: 2, timestamp: 20, verseId: 7, verseContentId: 71 },
    { id: 3, position: 3, timestamp: 30, verseId: 7, verseContentId: 72 },
  ],
}
const cues = ['Alzad', 'la', 'voz', 'cantad', 'al', 'Rey'].map((text, i) => ({
  id: i + 1, times: { start: 10.02 + i, end: 10.8 + i }, text,
}))

const mountAt = (time: number, extra: Record<string, unknown> = {}) =>
  mountSuspended(LyricStage, { props: { item: hymnItem(hymn, cues), time, duration: 40, showLyrics: true, ...extra } })

describe('LyricStage', () => {
  it('shows the title card before the first part', async () => {
    const w = await mountAt(9.9)
    expect(w.findAll('[data-testid="title-card"] span').map(s => s.text()).filter(Boolean)).toEqual(['42', 'Canto de prueba'])
    expect(w.find('.lyric-display').exists()).toBe(false)
  })

  it('lays the timed words on the printed lines, the sung one current and the earlier ones past', async () => {
    const w = await mountAt(14.5)
    const rows = w.findAll('.lyric-display__row')
    expect(rows.map(r => r.text())).toEqual(['Alzad la voz', 'cantad al Rey'])
    expect(w.find('.lyric-word--current').text()).toBe('al')
    expect(w.findAll('.lyric-word--past').map(s => s.text())).toEqual(['Alzad', 'la', 'voz', 'cantad'])
  })

  it.each([
    [12, 'lyric-display--spacious'],
    [25, 'lyric-display--compact'],
    [35, null],
  ])('at %s s the block is sized as %s', async (time, modifier) => {
    const w = await mountAt(time)
    const classes = w.find('.lyric-display').classes()
    expect(classes.filter(c => c.startsWith('lyric-display--'))).toEqual(modifier ? [modifier] : [])
  })

  it('shows the part as printed, without highlight, when the words are off', async () => {
    const w = await mountAt(14.5, { showLyrics: false })
    expect(w.findAll('.lyric-display__plain .lyric-display__line').map(l => l.text())).toEqual(['Alzad la voz', 'cantad al Rey'])
    expect(w.find('.lyric-word--current').exists()).toBe(false)
  })
})

describe('LyricStage stepped by hand', () => {
  it.each([
    [-1, null],
    [0, ['Alzad la voz', 'cantad al Rey']],
    [2, ['primera línea', 'segunda línea', 'tercera línea']],
  ])('part %s shows its text whatever the time', async (part, lines) => {
    const w = await mountAt(35, { part, showLyrics: false })
    if (lines === null) expect(w.find('[data-testid="title-card"]').exists()).toBe(true)
    else expect(w.findAll('.lyric-display__line').map(l => l.text())).toEqual(lines)
  })
})

describe('LyricStage: the refrain', () => {
  const withRefrain = {
    ...hymn,
    verses: [...hymn.verses, { id: 8, number: 0, contents: [{ id: 80, content: '¡Gloria, gloria! (*)\r\naleluya al Rey' }] }],
    sequence: [...hymn.sequence, { id: 4, position: 4, timestamp: 38, verseId: 8, verseContentId: 80 }],
  }

  it.each([
    [true, ['¡Gloria, gloria!', 'aleluya al Rey']],
    [false, ['¡Gloria, gloria!', 'aleluya al Rey']],
  ])('is named and set apart from the verses, its markers left out (words lit: %s)', async (showLyrics, lines) => {
    const w = await mountSuspended(LyricStage, { props: { item: hymnItem(withRefrain), time: 39, duration: 40, showLyrics } })
    expect(w.find('[data-testid="refrain-label"]').text()).toBe('Coro')
    expect(w.find('.lyric-display').classes()).toContain('lyric-display--refrain')
    const set = w.findAll(showLyrics ? '.lyric-display__row' : '.lyric-display__line').map(l => l.text())
    expect(set).toEqual(lines)
  })

  it('a verse carries no label', async () => {
    const w = await mountAt(14.5)
    expect(w.find('[data-testid="refrain-label"]').exists()).toBe(false)
    expect(w.find('.lyric-display').classes()).not.toContain('lyric-display--refrain')
  })
})
