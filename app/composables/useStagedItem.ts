// An item of any kind by its reference, as the console shows it: the program's own record (a
// catalogue hymn with its word timings, an own song from the library, a passage read from its
// Bible) and its presentation item as today's plan sings it (left-out verses show no words). The
// player of its kind takes the record.
import { computed, watch, type MaybeRefOrGetter, toValue } from 'vue'
import type { Hymn } from '~/utils/catalogue'
import { hymnIdOf, hymnItem } from '~/utils/hymnItem'
import type { ItemRef, PresentationItem } from '~/utils/presentationItem'
import { buildSeekPlan, filterSequence } from '~/utils/seekPlan'
import type { Song } from '~/utils/song'
import { plannedSongItem, songIdOf } from '~/utils/songItem'
import { passageItem, passageScreens } from '~/utils/passageItem'
import { usePassageFits } from './usePassageFits'
import { usePassageRecord, type PassageRecord } from './usePassageRecord'
import { wholeHymn } from '~/utils/servicePlan'
import { useHymns } from './useHymns'
import { useServicePlan } from './useServicePlan'
import { useSongLibrary } from './useSongLibrary'
import { useWordTimings } from './useWordTimings'

export type StagedRecord = { kind: 'hymn', hymn: Hymn } | { kind: 'song', song: Song } | PassageRecord

export function useStagedItem(source: MaybeRefOrGetter<ItemRef | null>) {
  const catalogue = useHymns()
  const library = useSongLibrary()
  const servicePlan = useServicePlan()

  const ref = computed(() => toValue(source))
  const hymnId = computed(() => hymnIdOf(ref.value))
  const hymn = computed(() => {
    const id = hymnId.value
    const found = id === null ? undefined : catalogue.getHymnById(id)
    return found ? { ...found, sequence: Array.isArray(found.sequence) ? found.sequence : [] } : null
  })
  const song = computed(() => {
    const id = songIdOf(ref.value)
    return id === null ? null : library.songs.value.find(s => s.id === id) ?? null
  })

  const idText = computed(() => (hymn.value ? String(hymn.value.id) : ''))
  const { cues, readWordTimings, clearWordTimings } = useWordTimings(idText)
  watch([idText, () => hymn.value?.hasSrt === true], ([id, hasSrt]) => {
    if (id && hasSrt) void readWordTimings(id)
    else clearWordTimings()
  }, { immediate: true })
  watch(() => ref.value?.kind === 'song', (isSong) => {
    if (isSong && !library.loaded.value) void library.load()
  }, { immediate: true })

  const passage = usePassageRecord(() => ref.value)
  const fits = usePassageFits()

  const lyrics = computed(() => (cues.value && cues.value.length > 0 ? cues.value : null))
  const entry = computed(() => (ref.value ? servicePlan.entryOf(ref.value) : null))

  const record = computed<StagedRecord | null>(() => {
    if (hymn.value) return { kind: 'hymn', hymn: hymn.value }
    if (song.value) return { kind: 'song', song: song.value }
    return passage.value
  })

  const item = computed<PresentationItem | null>(() => {
    const choice = entry.value
    if (hymn.value) {
      const plan = choice && !wholeHymn(choice) ? buildSeekPlan(hymn.value, lyrics.value, choice) : null
      return hymnItem(filterSequence(hymn.value, plan), lyrics.value)
    }
    if (song.value) return plannedSongItem(song.value, choice)
    const read = passage.value
    if (read) return passageItem(read.ref, read.label, read.passages, passageScreens(read.passages, fits.value))
    return null
  })

  return { ref, record, item, lyrics }
}
