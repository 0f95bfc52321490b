// The hymn a typed number names is made ready while the user reaches for Enter: its page's code
// and data, and on the desktop the track that page will play (read, loaded and warmed up by
// useHymnAudio). A short pause first while a further digit can still change the hymn, so typing
// "125" does not fetch 1 and 12 on the way.
import { onBeforeUnmount, watch } from 'vue'
import { preloadPayload, preloadRouteComponents } from '#imports'
import type { ListedHymn } from '~/utils/hymnList'
import { tracksDecode } from '~/utils/mediaSupport'
import { hymnPlayItem } from '~/utils/pagePlay'
import { hymnPath } from '~/utils/routes'
import { useHymnAudio } from './useHymnAudio'
import { useMediaSupport } from './useMediaSupport'
import { usePagePlay } from './usePagePlay'

const READ_AHEAD_PAUSE_MS = 120

export function useTrackReadAhead(options: {
  /** The hymn the query names, if any. */
  hymn: () => ListedHymn | null | undefined
  /** Whether another digit could still name another hymn. */
  canGrow: () => boolean
}) {
  const { readAhead } = useHymnAudio()
  const { playOf } = usePagePlay()
  const media = useMediaSupport()
  let timer: ReturnType<typeof setTimeout> | undefined

  const renditionOf = (hymn: ListedHymn | null | undefined) =>
    (hymn ? playOf(hymnPlayItem(hymn)).rendition : null)

  watch([options.hymn, () => renditionOf(options.hymn())], ([hymn, rendition]) => {
    clearTimeout(timer)
    if (!hymn || !rendition) {
      readAhead(null)
      return
    }
    timer = setTimeout(() => {
      // A track this machine cannot decode is not read for nothing.
      readAhead(tracksDecode(media.value) ? hymn : null, rendition)
      // The hymn page's code and data too, so Enter only has to draw it.
      const path = hymnPath(hymn.id)
      void preloadRouteComponents(path)
      void preloadPayload(path)
    }, options.canGrow() ? READ_AHEAD_PAUSE_MS : 0)
  })

  onBeforeUnmount(() => clearTimeout(timer))
}
