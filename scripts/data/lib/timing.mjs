// Timing model of the sample collection. The generator uses it to write the sequence
// timestamps and word timing files; the demo pack builder uses it to place each spoken
// word, so the committed timings and the demo audio agree by construction.
import { createRng, hashString } from './prng.mjs'
import { countSyllables, partWords } from './text.mjs'

// A part's first word is heard this long after its sequence timestamp.
const CUE_LEAD_MS = 20
// Silence kept after every spoken word, so each word onset stands out.
export const WORD_GAP_MS = 40
// Hymns whose sequence timestamps fall on whole seconds.
const WHOLE_SECOND_HYMNS = new Set([219, 281, 312, 331])
// Hymns with the shortest and the longest introduction.
const SHORTEST_INTRO = { hymn: 61, ms: 2300 }
const LONGEST_INTRO = { hymn: 505, ms: 50060 }

// Time during which the word is voiced; 0 for tokens without letters, such as "(*)".
function voiceMs(word) {
  const syllables = countSyllables(word)
  return syllables === 0 ? 0 : 110 + 150 * syllables
}

// From the start of a word to the start of the next word of the same part.
function advanceMs(word) {
  const voice = voiceMs(word)
  if (voice === 0) return 0
  if (/[.!?…]["”»’]?$/.test(word)) return voice + WORD_GAP_MS + 220
  if (/[,;:]["”»’]?$/.test(word)) return voice + WORD_GAP_MS + 110
  return voice + WORD_GAP_MS
}

function outroMs(number) {
  return 1500 + (hashString(`outro:${number}`) % 2500)
}

// The parts of a hymn in sung order, resolved from its sequence.
function sungParts(hymn) {
  const steps = [...hymn.sequence].sort((a, b) => a.position - b.position)
  return steps.map((step) => {
    const verse = hymn.verses.find(v => v.id === step.verseId)
    const part = verse?.contents.find(c => c.id === step.verseContentId)
    return { step, words: part ? partWords(part.content) : [] }
  })
}

function partLengthMs(words) {
  return words.reduce((sum, w) => sum + advanceMs(w), 0)
}

// Sequence timestamps (whole milliseconds) for parts of the given word lists.
export function planTimestamps(number, partsWords) {
  const rng = createRng(`timing:${number}`)
  const wholeSeconds = WHOLE_SECOND_HYMNS.has(number)
  const place = (earliestMs) => {
    if (wholeSeconds) return Math.ceil(earliestMs / 1000) * 1000
    // Mostly hundredths of a second; now and then a millisecond value, as a tapped mark gives.
    let ms = rng.chance(0.06) ? Math.ceil(earliestMs) + rng.int(1, 9) : Math.ceil(earliestMs / 10) * 10
    if (ms % 1000 === 0) ms += 10 // whole seconds only in the hymns meant to have them
    return ms
  }
  const stamps = []
  let intro = rng.int(400, 1400) * 10
  if (number === SHORTEST_INTRO.hymn) intro = SHORTEST_INTRO.ms
  if (number === LONGEST_INTRO.hymn) intro = LONGEST_INTRO.ms
  let stamp = wholeSeconds ? Math.ceil(intro / 1000) * 1000 : intro
  if (!wholeSeconds && stamp % 1000 === 0) stamp += 10
  for (let i = 0; i < partsWords.length; i++) {
    if (i > 0) {
      const partEnd = stamps[i - 1] + CUE_LEAD_MS + partLengthMs(partsWords[i - 1])
      stamp = place(partEnd + rng.int(50, 260) * 10 - CUE_LEAD_MS)
    }
    stamps.push(stamp)
  }
  return stamps
}

// Every sung word with its start and end in ms, and the track length.
export function layoutHymn(hymn) {
  const parts = sungParts(hymn)
  const words = []
  let cursor = 0
  parts.forEach(({ step, words: list }, partIndex) => {
    const start = Math.round(step.timestamp * 1000) + CUE_LEAD_MS
    cursor = start
    list.forEach((text, i) => {
      words.push({ text, startMs: cursor, voiceMs: voiceMs(text), partIndex, partStart: i === 0 })
      cursor += advanceMs(text)
    })
    const next = parts[partIndex + 1]
    const partEnd = next ? Math.min(cursor, Math.round(next.step.timestamp * 1000) + CUE_LEAD_MS) : cursor
    for (let i = words.length - list.length; i < words.length; i++) {
      words[i].endMs = i + 1 < words.length ? words[i + 1].startMs : partEnd
    }
  })
  const durationMs = cursor + outroMs(hymn.number)
  if (words.length > 0) {
    const last = words[words.length - 1]
    last.endMs = Math.max(durationMs, last.startMs + 800)
  }
  return { words, durationMs }
}
