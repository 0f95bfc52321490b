// Own songs in the service plan: the plan finds a planned song by its reference in the library,
// which is read once the UI has started (not in the projection window, which reaches no library).
import { PROJECTION_PATH } from '~/composables/useProjectionLink'
import { registerPlanKind } from '~/composables/usePlanItems'
import { useSongLibrary } from '~/composables/useSongLibrary'
import { SONG_BADGE, songIdOf, songPath } from '~/utils/songItem'

export default defineNuxtPlugin({
  name: 'songPlan',
  setup() {
    if (window.location.pathname.startsWith(PROJECTION_PATH)) return
    const library = useSongLibrary()
    registerPlanKind('song', {
      lookup: (ref) => {
        if (!library.loaded.value) return undefined
        const song = library.songs.value.find(s => s.id === songIdOf(ref))
        return song ? { label: SONG_BADGE, title: song.title } : null
      },
      path: ref => songPath(ref.id),
    })
    void library.load()
  },
})
