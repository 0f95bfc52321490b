// What a page plays, from today's plan, the user's preference and "Solo letra" (utils/pagePlay),
// and where a rendition picked on the page goes: into the plan for a planned item, into the
// preference for any other.
import { usePreferredRendition } from './usePreferredRendition'
import { useServicePlan } from './useServicePlan'
import { useStageSettings } from './useStageSettings'
import type { Rendition } from '~/utils/catalogue'
import { pagePlays, type PagePlay, type PlayItem } from '~/utils/pagePlay'

export function usePagePlay() {
  const { preferred, setPreferred } = usePreferredRendition()
  const { entryOf, setRendition } = useServicePlan()
  const { lyricsOnly } = useStageSettings()

  /** What the page of `item` plays now; reactive when read inside a computed or a watch. */
  function playOf(item: PlayItem): PagePlay {
    return pagePlays(item, { planned: entryOf(item.ref)?.rendition, preferred: preferred.value, lyricsOnly: lyricsOnly.value })
  }

  /** The user picked `rendition` on the page of `item`. */
  function choose(item: Pick<PlayItem, 'ref'>, rendition: Rendition) {
    if (entryOf(item.ref)) setRendition(item.ref, rendition)
    else setPreferred(rendition)
  }

  return { playOf, choose }
}
