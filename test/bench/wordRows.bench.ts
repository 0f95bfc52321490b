// Cost of one animation frame of the lyric stage (currentItem + wordRows) on the
// longest verse part of the catalogue, with its word cues. The timing file of that
// hymn is used when present; otherwise cues are laid out over the part's span.
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { afterAll, bench, describe } from 'vitest'
import type { HymnCatalogue, WordCue } from '../../app/utils/catalogue'
import { hymnStage } from '../../app/utils/hymnItem'
import { currentItem, splitLyricLines, wordRows } from '../../app/utils/lyrics'
import { parseSrt } from '../../app/utils/srt'
import { recordRow, Samples } from './record'

const root = process.cwd()
const catalogue = JSON.parse(readFileSync(join(root, 'public/data/himnos.json'), 'utf8')) as HymnCatalogue

// The sung step whose part has the most words.
let best = { words: -1, hymnIndex: 0, stepIndex: 0 }
catalogue.hymns.forEach((hymn, hymnIndex) => {
  hymn.sequence.forEach((step, stepIndex) => {
    const part = hymn.verses.find(v => v.id === step.verseId)?.contents.find(c => c.id === step.verseContentId)
    const words = part ? splitLyricLines(part.content).flat().length : 0
    if (words > best.words) best = { words, hymnIndex, stepIndex }
  })
})
const hymn = catalogue.hymns[best.hymnIndex]!
const step = hymn.sequence[best.stepIndex]!
const next = hymn.sequence[best.stepIndex + 1]
const lastCueEnd = (list: WordCue[]) => list.reduce((m, c) => Math.max(m, c.times.end), 0)

const srtPath = join(root, 'public/srt', `${hymn.number}.srt`)
let cues = existsSync(srtPath) ? parseSrt(readFileSync(srtPath, 'utf8')) : []
let source = 'timing file'
const spanEnd = next?.timestamp ?? step.timestamp + 20
if (!cues.some(c => c.times.start >= step.timestamp - 0.5 && c.times.start < spanEnd)) {
  // No usable timing file: one cue per word, evenly over the step, plus the other
  // steps' words so that the window filter has the whole hymn to scan.
  source = 'synthesized cues'
  cues = []
  hymn.sequence.forEach((entry, k) => {
    const content = hymn.verses.find(v => v.id === entry.verseId)?.contents.find(c => c.id === entry.verseContentId)?.content ?? ''
    const words = splitLyricLines(content).flat()
    const from = entry.timestamp + 0.02
    const to = (hymn.sequence[k + 1]?.timestamp ?? entry.timestamp + 20) - 0.3
    const each = (to - from) / Math.max(words.length, 1)
    words.forEach((text, i) => {
      const start = Math.round((from + i * each) * 1000) / 1000
      cues.push({ id: cues.length + 1, times: { start, end: Math.round((start + each) * 1000) / 1000 }, text })
    })
  })
}
const trackSeconds = Math.max(lastCueEnd(cues) + 2, spanEnd)

// 60 frames a second across the step.
const frames: number[] = []
for (let t = step.timestamp; t < spanEnd; t += 1 / 60) frames.push(t)
let frame = 0

const perFrame = new Samples(`lyric stage per frame (currentItem + wordRows), ${best.words}-word part`)
const rebuilt = new Samples('same frame with nothing kept between frames (a new cue list each frame)')
afterAll(() => {
  for (const samples of [perFrame, rebuilt]) if (samples.list.length) console.log(samples.summary())
  recordRow('Lyric follow engine (Node)', perFrame, rebuilt, `${source}, 60 frames a second`)
})

// Plain Node only: the Nuxt project would time the same code under a DOM emulation.
describe.skipIf(typeof window !== 'undefined')(`hymn ${hymn.number}, step ${step.position}: ${best.words} words, ${frames.length} frames, ${source}`, () => {
  bench(perFrame.name, perFrame.timed(() => {
    const t = frames[frame++ % frames.length]!
    wordRows(currentItem(hymnStage(hymn), t, trackSeconds), cues, t)
  }), { time: 2000 })

  // The first frame of a step, or every frame if nothing were kept between frames: the step's
  // cues as a new list each time, so the window is cut and the alignment table filled anew.
  const item = currentItem(hymnStage(hymn), step.timestamp, trackSeconds)!
  const window = cues.filter(c => c.times.start >= step.timestamp - 0.5 && c.times.start < spanEnd)
  bench(rebuilt.name, rebuilt.timed(() => {
    const t = frames[frame++ % frames.length]!
    wordRows(item, window.slice(), t)
  }), { time: 1000 })
})
