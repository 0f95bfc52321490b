// Word timings of the open hymn, read from "/srt/{id}.srt".
//
//   const { cues, readWordTimings, clearWordTimings } = useWordTimings(() => idText.value)
//   onMounted(() => hymn.value?.hasSrt ? readWordTimings() : clearWordTimings())
//
// `cues` is null until a file has been read. `readWordTimings(id?)` reads the file for
// `id` (by default the current value of the source given to the composable); an
// answer that arrives after the source has moved to another id is dropped. A missing
// or unreadable file leaves `cues` as it was and logs "No SRT file for hymn {id}".
// `clearWordTimings()` is for hymns without a timing file (no request is made).
import { shallowRef, toValue, type MaybeRefOrGetter } from 'vue'
import type { WordCue } from '~/utils/catalogue'
import { readTimingAnswer } from '~/utils/srt'

export function useWordTimings(idSource: MaybeRefOrGetter<string>) {
  const cues = shallowRef<WordCue[] | null>(null)

  async function readWordTimings(id: string = toValue(idSource)): Promise<void> {
    try {
      // Encoded so that the id can only ever name a file inside /srt/.
      const response = await fetch(`/srt/${encodeURIComponent(id)}.srt`)
      if (!response.ok) throw new Error(`HTTP ${response.status}`)
      const text = await response.text()
      if (toValue(idSource) !== id) return
      if (!text.trim()) return
      const read = readTimingAnswer(text)
      if (!read) throw new Error('not a timing file')
      cues.value = read
    }
    catch {
      if (toValue(idSource) !== id) return
      console.warn(`No SRT file for hymn ${id}`)
    }
  }

  function clearWordTimings() {
    cues.value = null
  }

  return { cues, readWordTimings, clearWordTimings }
}
