// A number typed and entered before the list's records arrived (the page drew only its first cards):
// the operator's Enter is kept until the records are here, not answered with "not found". And the
// church's own songs among the results from the first keystroke on.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, type PropType } from 'vue'
import { mockNuxtImport, mountSuspended } from '@nuxt/test-utils/runtime'
import { UApp } from '#components'
import SearchHymn from '~/components/search/SearchHymn.vue'
import { useSongLibrary } from '~/composables/useSongLibrary'
import type { HymnListEntry } from '~/utils/hymnList'
import type { Song } from '~/utils/song'

const { navigate } = vi.hoisted(() => ({ navigate: vi.fn() }))
mockNuxtImport('navigateTo', () => navigate)

const entry = (n: number): HymnListEntry =>
  ({ id: n, number: n, title: `Himno ${n}`, excerpt: 'Letra', hasAcapella: false, mp3Filename: `${n}.mp3` })
const firstPage = Array.from({ length: 20 }, (_, i) => entry(i + 1))
const everyHymn = Array.from({ length: 613 }, (_, i) => entry(i + 1))

// The list as the page mounts it, inside the UI kit's app (its tooltips need the provider).
const List = defineComponent({
  props: { allHymns: { type: Array as PropType<HymnListEntry[]>, required: true }, total: { type: Number, required: true } },
  setup: props => () => h(UApp, null, { default: () => h(SearchHymn, { allHymns: props.allHymns, total: props.total }) }),
})

function press(key: string) {
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }))
}

let unmount: (() => void) | undefined
afterEach(() => {
  unmount?.()
  navigate.mockReset()
})

async function listWithFirstPage() {
  const wrapper = await mountSuspended(List, { props: { allHymns: firstPage, total: 613 } })
  unmount = () => wrapper.unmount()
  return wrapper
}

describe('Enter on a typed number before the list\'s records are here', () => {
  it.each([
    { name: 'opens the hymn once they arrive', keys: ['2', '1', '9', 'Enter'], opened: ['/online/219'] },
    { name: 'opens nothing when the number was changed meanwhile', keys: ['2', '1', '9', 'Enter', 'Backspace'], opened: [] },
    { name: 'opens the hymn of the first page at once', keys: ['1', '2', 'Enter'], opened: ['/online/12'] },
  ])('$name', async ({ keys, opened }) => {
    const wrapper = await listWithFirstPage()
    // In one go, as the keys pressed while the page loaded are replayed.
    for (const key of keys) press(key)
    await nextTick()
    await wrapper.setProps({ allHymns: everyHymn })
    await nextTick()
    expect(navigate.mock.calls.map(([path]) => path)).toEqual(opened)
  })

  it('says "not found" only once every record is here', async () => {
    const wrapper = await mountSuspended(List, { props: { allHymns: everyHymn, total: 613 } })
    unmount = () => wrapper.unmount()
    for (const key of ['9', '9', '9', 'Enter']) press(key)
    await vi.waitFor(() => expect(wrapper.find('.keypad-error').exists()).toBe(true))
    // Nothing waits for later records either.
    await wrapper.setProps({ allHymns: [...everyHymn] })
    await nextTick()
    expect(navigate).not.toHaveBeenCalled()
  })
})

describe('own songs in the results', () => {
  const song = (title: string, line: string): Song => ({
    id: title, title, author: '', copyright: '', order: [], timings: null, recording: null, createdAt: '', updatedAt: '',
    parts: [{ name: 'v1', lines: [line] }],
  })

  it('are ranked with the hymns from the first keystroke, before a pause filters anything', async () => {
    const library = useSongLibrary()
    library.songs.value = [song('Himno de la casa', 'Letra nuestra'), song('Coro', 'Sin himnos aquí')]
    const wrapper = await mountSuspended(List, { props: { allHymns: everyHymn, total: 613 } })
    unmount = () => {
      wrapper.unmount()
      library.songs.value = []
    }
    await wrapper.find('#searchHymn').setValue('himno de')
    // Checked within the same turn: the filter's timer cannot have run.
    const cards = wrapper.findAll('[data-testid="results"] > li')
    expect(cards[0]!.attributes('data-testid')).toBe('song-result')
    expect(cards[0]!.text()).toContain('Propio')
    expect(cards[0]!.text()).toContain('Himno de la casa')
    expect(wrapper.findAll('[data-testid="song-result"]')).toHaveLength(1)
    expect(wrapper.get('[data-testid="result-count"]').text()).toBe('Encontramos 613 himnos y 1 canto propio')
  })
})
