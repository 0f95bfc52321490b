import { describe, expect, it } from 'vitest'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import PlayPassage from '~/components/bible/PlayPassage.vue'
import { useLiveSession } from '~/composables/useLiveSession'
import { useProjectionLink } from '~/composables/useProjectionLink'
import type { LiveStart } from '~/utils/consoleResume'
import { passageRef } from '~/utils/passageItem'

// Three verses too long to share a screen: three screens.
const long = 'y '.repeat(200).trim()
const passages = [{
  version: { id: 'spaRV1909eb', abbreviation: 'RV1909', name: 'Reina Valera 1909', language: 'es', problem: null },
  verses: [1, 2, 3].map(verse => ({ book: 'John', chapter: 3, verse, text: `${verse} ${long}` })),
}]

async function goLive(start: LiveStart | null) {
  const wrapper = await mountSuspended(PlayPassage, {
    props: { itemRef: passageRef('John.3.1-John.3.3', ['spaRV1909eb']), label: 'Juan 3:1-3', passages, bibles: [], consoleLive: true, start },
  })
  const lent = useLiveSession().controls.value
  const state = { part: lent?.live.value.part, screen: useProjectionLink().screen.value, parts: lent?.item.value.parts.length }
  wrapper.unmount()
  useProjectionLink().screen.value = 'normal'
  return state
}

describe('PlayPassage live on the console', () => {
  it.each([
    ['a fresh start, on its title card', null, { part: -1, screen: 'normal', parts: 3 }],
    ['taken up after a crash, on the screen the wall had', { time: 0, playing: false, live: { screen: 'black', titleCard: false, titleCardStep: -1, part: 2 } }, { part: 2, screen: 'black', parts: 3 }],
  ] as const)('%s', async (_, start, expected) => {
    expect(await goLive(start)).toEqual(expected)
  })
})
