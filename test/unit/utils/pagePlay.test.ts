import { describe, expect, it } from 'vitest'
import type { Rendition } from '../../../app/utils/catalogue'
import { hymnRenditions, pagePlays, type PlayContext } from '../../../app/utils/pagePlay'

const WITH_ACAPELLA = hymnRenditions(true)
const WITHOUT_ACAPELLA = hymnRenditions(false)
const context = (over: Partial<PlayContext> = {}): PlayContext => ({ preferred: 'cantado', lyricsOnly: false, ...over })

describe('pagePlays', () => {
  it.each<[string, readonly Rendition[], Partial<PlayContext>, Rendition | null, boolean, boolean]>([
    ['the preference of an unplanned hymn', WITH_ACAPELLA, { preferred: 'instrumental' }, 'instrumental', true, false],
    ['the plan\'s rendition over the preference', WITH_ACAPELLA, { planned: 'acapella', preferred: 'instrumental' }, 'acapella', true, true],
    ['a planned sung track although a cappella is preferred', WITH_ACAPELLA, { planned: 'cantado', preferred: 'acapella' }, 'cantado', true, true],
    ['the sung track for a preferred a cappella one that is missing', WITHOUT_ACAPELLA, { preferred: 'acapella' }, 'cantado', true, false],
    ['the sung track for a planned a cappella one that is missing', WITHOUT_ACAPELLA, { planned: 'acapella' }, 'cantado', true, true],
    ['the track, silent, in "Solo letra"', WITH_ACAPELLA, { preferred: 'instrumental', lyricsOnly: true }, 'instrumental', false, false],
    ['the one recording of an item with a single track', ['instrumental'], { preferred: 'acapella' }, 'instrumental', true, false],
    ['nothing for an item without audio', [], { planned: 'cantado' }, null, false, true],
  ])('plays %s', (_name, renditions, over, rendition, sounds, planned) => {
    expect(pagePlays({ renditions }, context(over))).toEqual({ rendition, sounds, planned })
  })
})
