// The sync tool on an own song ("/sincronizar?canto=<id>"): the song, its recording for the
// audio element, and "Guardar en el canto", which keeps the marks in the song itself (on the
// desktop in the library's database, not as downloads).
import { computed, onBeforeUnmount, ref, watch } from 'vue'
import { useRoute } from '#imports'
import { useSongLibrary } from './useSongLibrary'
import type { SyncWord } from '~/utils/sync'
import { timingsFromMarks } from '~/utils/songTimings'

export function useSongSync() {
  const route = useRoute()
  const library = useSongLibrary()
  const songId = computed(() => (typeof route.query.canto === 'string' ? route.query.canto : null))
  const song = computed(() => (songId.value ? library.songs.value.find(s => s.id === songId.value) ?? null : null))
  const recordingUrl = ref('')
  const saved = ref<string | null>(null)

  function release() {
    if (recordingUrl.value) URL.revokeObjectURL(recordingUrl.value)
    recordingUrl.value = ''
  }
  watch(() => song.value?.recording?.file, async () => {
    release()
    const s = song.value
    if (!s?.recording) return
    const url = await library.recordingUrl(s)
    if (song.value?.id === s.id) recordingUrl.value = url
    else URL.revokeObjectURL(url)
  }, { immediate: true })
  onBeforeUnmount(release)
  if (import.meta.client) void library.load()

  /** Keeps the marks in the song; answers the text to show. */
  async function saveInSong(words: readonly SyncWord[], marks: readonly number[], durationMs: number): Promise<string> {
    const s = song.value
    if (!s) return 'El canto ya no está en la biblioteca.'
    const result = await library.save([{ song: { ...s, timings: timingsFromMarks(words, marks, durationMs) } }])
    saved.value = result.refused[0]?.error ?? `Se guardaron las marcas en «${s.title}».`
    return saved.value
  }

  return { songId, song, recordingUrl, saveInSong }
}
