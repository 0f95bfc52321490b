// A small hymn with a refrain sung three times, and timing cues laid out the way
// the sync tool writes them: each part's first word 20 ms after its step time,
// words touching, one every `wordSeconds`.
import type { Hymn, SequenceEntry, WordCue } from '../../../app/utils/catalogue'
import { splitLyricLines } from '../../../app/utils/lyrics'

export const VERSE_1 = 'Cantad al Señor\r\ncon gozo y canción'
export const REFRAIN = '¡Gloria, gloria!\r\naleluya al Rey'
const VERSE_2 = 'Su amor es grande\nsu paz sin fin'
export const VERSE_3 = 'Venid, oh pueblos, con voz triunfal'

export function sampleHymn(): Hymn {
  const step = (position: number, timestamp: number, verseId: number, verseContentId: number): SequenceEntry =>
    ({ id: 500 + position, position, timestamp, verseId, verseContentId })
  return {
    id: 7,
    number: 7,
    title: 'Cantad al Señor',
    mp3Url: '',
    mp3UrlInstr: '',
    mp3Filename: '007 - Cantad al Senor.mp3',
    hasAcapella: true,
    verses: [
      { id: 40, number: 0, contents: [{ id: 400, content: REFRAIN }] },
      { id: 41, number: 1, contents: [{ id: 401, content: VERSE_1 }] },
      { id: 42, number: 2, contents: [{ id: 402, content: VERSE_2 }] },
      { id: 43, number: 3, contents: [{ id: 403, content: VERSE_3 }] },
    ],
    sequence: [
      step(1, 10.48, 41, 401),
      step(2, 20.48, 40, 400),
      step(3, 30.48, 42, 402),
      step(4, 40.48, 40, 400),
      step(5, 50.48, 43, 403),
      step(6, 60.48, 40, 400),
    ],
    hasSrt: true,
  }
}

export const TRACK_SECONDS = 75

/** Cues for every step of the hymn, in sung order. */
export function cuesFor(hymn: Hymn, wordSeconds = 0.8): WordCue[] {
  const cues: WordCue[] = []
  for (const entry of hymn.sequence) {
    const content = hymn.verses.find(v => v.id === entry.verseId)?.contents.find(c => c.id === entry.verseContentId)?.content ?? ''
    let start = Math.round((entry.timestamp + 0.02) * 1000)
    for (const word of splitLyricLines(content).flat()) {
      const end = start + Math.round(wordSeconds * 1000)
      cues.push({ id: cues.length + 1, times: { start: start / 1000, end: end / 1000 }, text: word })
      start = end
    }
  }
  return cues
}

export function cue(id: number, start: number, end: number, text: string): WordCue {
  return { id, times: { start, end }, text }
}
