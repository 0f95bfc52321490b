// The passage page inside the desktop program: what the search bar read ahead is drawn in the
// page's first frame, with no call to the host and no "Abriendo la Biblia..." in between; opened
// cold it lists and reads for itself, and a failure is shown.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { flushPromises } from '@vue/test-utils'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import { UApp } from '#components'
import BiblePage from '~/pages/biblia.vue'
import { useBible } from '~/composables/useBible'
import { invoke } from '~/utils/host'
import type { BibleVersion, PassageText } from '~/utils/passage'
import { enterDesktopHost, leaveDesktopHost } from '../../support/desktopHost'

vi.mock('~/utils/host', async (importOriginal) => {
  const original = await importOriginal<typeof import('~/utils/host')>()
  return { ...original, invoke: vi.fn() }
})
const invokeMock = vi.mocked(invoke)

const RV: BibleVersion = { id: 'spaRV1909eb', abbreviation: 'RV1909', name: 'Reina Valera 1909', language: 'es', problem: null }
const text: PassageText = {
  version: RV,
  verses: [{ book: 'John', chapter: 3, verse: 16, text: 'Porque de tal manera amó Dios al mundo' }],
}

function hostAnswers(readPassage: () => Promise<PassageText>) {
  invokeMock.mockImplementation(((command: string) => {
    if (command === 'list_bibles') return Promise.resolve([RV])
    if (command === 'read_passage') return readPassage()
    return Promise.reject(new Error(`unexpected ${command}`))
  }) as typeof invoke)
}

// The page inside the UI kit's app, as the layout has it (its tooltips need the provider).
const Page = defineComponent({ setup: () => () => h(UApp, null, { default: () => h(BiblePage) }) })

// The Bible commands asked of the host (the console's own, the projection's, are left out).
const calls = () => invokeMock.mock.calls.map(([command]) => command).filter(c => c === 'list_bibles' || c === 'read_passage')

// Every element the page ever put into the document, read after the fact.
function watchDocument() {
  const seen: string[] = []
  const observer = new MutationObserver((records) => {
    for (const r of records) r.addedNodes.forEach(n => seen.push(n.textContent ?? ''))
  })
  observer.observe(document.body, { childList: true, subtree: true })
  return () => {
    for (const r of observer.takeRecords()) r.addedNodes.forEach(n => seen.push(n.textContent ?? ''))
    observer.disconnect()
    return seen.join('\n')
  }
}

let unmount: (() => void) | undefined
beforeEach(enterDesktopHost)
afterEach(() => {
  unmount?.()
  unmount = undefined
  invokeMock.mockReset()
  leaveDesktopHost()
})

async function openPage() {
  const drawn = watchDocument()
  const wrapper = await mountSuspended(Page, { route: '/biblia?pasaje=John.3.16', attachTo: document.body })
  unmount = () => wrapper.unmount()
  await flushPromises()
  return { wrapper, everDrawn: drawn() }
}

describe('the passage page', () => {
  it('draws the verses read ahead at once, without asking the host again', async () => {
    hostAnswers(() => Promise.resolve(text))
    useBible().readAhead('John.3.16')
    await vi.waitFor(() => expect(calls()).toEqual(['list_bibles', 'read_passage']))
    await flushPromises()
    invokeMock.mockClear()

    const { wrapper, everDrawn } = await openPage()
    expect(wrapper.findAll('[data-testid=passage-verse]').map(v => v.text())).toEqual([expect.stringContaining('de tal manera amó Dios')])
    expect(everDrawn).not.toContain('Abriendo la Biblia')
    expect(calls()).toEqual([])
  })

  it('lists and reads for itself when nothing was read ahead', async () => {
    hostAnswers(() => Promise.resolve(text))
    const { wrapper } = await openPage()
    expect(wrapper.findAll('[data-testid=passage-verse]')).toHaveLength(1)
    expect(calls()).toEqual(['list_bibles', 'read_passage'])
  })

  it('shows the host\'s text when the passage cannot be read, read ahead or not', async () => {
    const failure = 'Juan tiene 21 capítulos: no hay capítulo 30.'
    hostAnswers(() => Promise.reject(failure))
    useBible().readAhead('John.3.16')
    await vi.waitFor(() => expect(calls()).toEqual(['list_bibles', 'read_passage']))
    await flushPromises()

    const { wrapper } = await openPage()
    expect(wrapper.find('[data-testid=passage-problem]').text()).toContain(failure)
    expect(wrapper.findAll('[data-testid=passage-verse]')).toHaveLength(0)
  })
})
