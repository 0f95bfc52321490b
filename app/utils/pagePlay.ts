// What a page plays: which track of an item it loads and whether that track sounds. One rule for
// the list's read-ahead, the navigation that starts a track read ahead, and the player. Pure.
import type { Rendition } from './catalogue'
import { hymnRef } from './hymnItem'
import type { ItemRef } from './presentationItem'

/** Something a page can play: a hymn, or an item of any kind with the renditions it offers. */
export interface PlayItem {
  ref: ItemRef
  /** The renditions it has tracks for, in the bar's order; none for an item without audio. */
  renditions: readonly Rendition[]
}

export interface PlayContext {
  /** The rendition the service plan chose for the item, when the item is planned. */
  planned?: Rendition | null
  /** The user's remembered choice. */
  preferred: Rendition
  /** "Solo letra": the words are shown and the track stays silent. */
  lyricsOnly: boolean
}

export interface PagePlay {
  /** The track the page loads, or null when the item has none. */
  rendition: Rendition | null
  /** Whether it sounds as the page opens. */
  sounds: boolean
  /** The choice is the plan's: picking another rendition on the page changes the plan, not the preference. */
  planned: boolean
}

/** The renditions a hymn has tracks for. */
export function hymnRenditions(hasAcapella: boolean | undefined): Rendition[] {
  return hasAcapella ? ['cantado', 'instrumental', 'acapella'] : ['cantado', 'instrumental']
}

/** A hymn as something to play, from its list record or its catalogue record. */
export function hymnPlayItem(hymn: { id: number, hasAcapella?: boolean }): PlayItem {
  return { ref: hymnRef(hymn.id), renditions: hymnRenditions(hymn.hasAcapella) }
}

/**
 * The plan's rendition for a planned item, else the user's; the sung track stands in for a
 * missing a cappella one (the preference itself stays), and an item without that rendition at
 * all plays the first it has.
 */
export function pagePlays(item: Pick<PlayItem, 'renditions'>, context: PlayContext): PagePlay {
  const planned = context.planned != null
  const asked = context.planned ?? context.preferred
  const offered = item.renditions
  let rendition: Rendition | null = offered.includes(asked) ? asked : null
  if (!rendition && asked === 'acapella' && offered.includes('cantado')) rendition = 'cantado'
  rendition ??= offered[0] ?? null
  return { rendition, sounds: rendition !== null && !context.lyricsOnly, planned }
}
