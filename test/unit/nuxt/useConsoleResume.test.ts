import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import { useConsoleResume } from '~/composables/useConsoleResume'
import { useLiveSession } from '~/composables/useLiveSession'
import { useProjectionLink } from '~/composables/useProjectionLink'
import { CONSOLE_RESUME_KEY, consoleSnapshotText, type ConsoleSnapshot } from '~/utils/consoleResume'

const kept: ConsoleSnapshot = {
  live: { ref: { kind: 'hymn', id: '219' }, start: { time: 17.4, playing: true, live: { screen: 'normal', titleCard: false, titleCardStep: -1, part: 2 } } },
  preview: { kind: 'hymn', id: '477' },
  screen: 'black',
}

// Whether the projection window is open, as the desktop program would say.
const projectionOpen = ref(false)

async function mountResume() {
  let session!: ReturnType<typeof useLiveSession>
  const wrapper = await mountSuspended(defineComponent({
    setup() {
      session = useLiveSession()
      useConsoleResume()
      return () => h('div')
    },
  }))
  return { session, wrapper }
}

const stored = () => sessionStorage.getItem(CONSOLE_RESUME_KEY)

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout'] })
  useProjectionLink().useOpener({ open: async () => {}, close: async () => {}, isOpen: () => projectionOpen.value })
  localStorage.clear()
  sessionStorage.clear()
  // The console's state lives as long as the app: each case starts with nothing live.
  await mountSuspended(defineComponent({
    setup() {
      const session = useLiveSession()
      session.live.value = null
      session.preview.value = null
      return () => h('div')
    },
  }))
})

afterEach(() => {
  vi.useRealTimers()
  projectionOpen.value = false
  useProjectionLink().screen.value = 'normal'
})

describe('useConsoleResume', () => {
  it.each([
    ['already up', true],
    ['coming up after the page', false],
  ])('takes up what the last page kept, the console %s', async (_, upAtStart) => {
    sessionStorage.setItem(CONSOLE_RESUME_KEY, consoleSnapshotText(kept))
    projectionOpen.value = upAtStart
    const { session } = await mountResume()
    if (!upAtStart) {
      expect(session.live.value).toBeNull()
      vi.advanceTimersByTime(3000)
      projectionOpen.value = true
      await nextTick()
    }
    expect(session.live.value).toEqual(kept.live)
    expect(session.preview.value).toEqual(kept.preview)
    expect(useProjectionLink().screen.value).toBe('black')
  })

  it('does not bring back a console that did not come up soon after the page', async () => {
    sessionStorage.setItem(CONSOLE_RESUME_KEY, consoleSnapshotText(kept))
    const { session } = await mountResume()
    vi.advanceTimersByTime(10_000)
    expect(stored()).toBeNull()
    projectionOpen.value = true
    await nextTick()
    expect(session.live.value).toBeNull()
  })

  it('keeps the console while it is up and forgets it when the projection closes', async () => {
    projectionOpen.value = true
    const { session } = await mountResume()
    session.project({ kind: 'hymn', id: '3' }, { time: 4, playing: true })
    session.preview.value = { kind: 'song', id: 's-1' }
    vi.advanceTimersByTime(500)
    expect(JSON.parse(stored()!)).toEqual({
      live: { ref: { kind: 'hymn', id: '3' }, start: { time: 4, playing: true } },
      preview: { kind: 'song', id: 's-1' },
      screen: 'normal',
    })
    projectionOpen.value = false
    await nextTick()
    expect(stored()).toBeNull()
  })
})
