// Word timing files of the sample collection, made from the timing model. A few files
// carry the irregularities that readers must survive.
import { createRng } from './prng.mjs'
import { writeSrt } from './srt.mjs'
import { layoutHymn } from './timing.mjs'
import { IRREGULAR_SRT, PLANTED } from './collection.mjs'

function regularCues(hymn) {
  return layoutHymn(hymn).words.map(w => ({ startMs: w.startMs, endMs: w.endMs, lines: [w.text] }))
}

function mergePairs(rng, cues, count) {
  for (let k = 0; k < count; k++) {
    const i = rng.int(1, cues.length - 3)
    const [a, b] = cues.slice(i, i + 2)
    cues.splice(i, 2, { startMs: a.startMs, endMs: b.endMs, lines: [`${a.lines.at(-1)} ${b.lines.at(-1)}`] })
  }
}

function irregularize(number, cues) {
  const rng = createRng(`irregular:${number}`)
  const [first, second] = IRREGULAR_SRT
  mergePairs(rng, cues, number === first ? 3 : 2)
  if (number === first) {
    // One cue spelled over two text lines: readers keep the last one.
    const i = rng.int(2, cues.length - 3)
    const [a, b] = cues.slice(i, i + 2)
    cues.splice(i, 2, { startMs: a.startMs, endMs: b.endMs, lines: [a.lines.at(-1), b.lines.at(-1)] })
  }
  else {
    // Cues that start before the previous one has ended.
    for (let k = 0; k < 3; k++) {
      const i = rng.int(1, cues.length - 2)
      cues[i].endMs = cues[i + 1].startMs + rng.int(15, 40) * 10
    }
    if (number !== second) {
      const i = rng.int(1, cues.length - 2)
      cues[i].endMs = cues[i].startMs - 300
    }
  }
  return cues
}

export function timingFileText(hymn) {
  let cues = regularCues(hymn)
  if (hymn.number === PLANTED.marker) cues = cues.filter(c => c.lines[0] !== '(*)')
  if (IRREGULAR_SRT.includes(hymn.number)) {
    return writeSrt(irregularize(hymn.number, cues), { bom: true, trailingBlank: true })
  }
  return writeSrt(cues)
}
