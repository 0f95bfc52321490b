import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, ref, shallowRef } from 'vue'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import { useLoadDeadline } from '~/composables/useLoadDeadline'
import { LOAD_GIVE_UP_MS } from '~/utils/playback'

// An element whose clock the test moves by hand.
function fakeElement() {
  return { currentTime: 0, seeking: false }
}

async function mountDeadline(src: string, shouldPlay: boolean) {
  const element = fakeElement()
  const audio = shallowRef<HTMLAudioElement | null>(element as unknown as HTMLAudioElement)
  const url = ref(src)
  const playing = ref(shouldPlay)
  const giveUp = vi.fn()
  const wrapper = await mountSuspended(defineComponent({
    setup() {
      useLoadDeadline(audio, url, playing, giveUp)
      return () => h('div')
    },
  }))
  return { element, url, playing, giveUp, wrapper }
}

afterEach(() => {
  vi.useRealTimers()
})

describe('useLoadDeadline', () => {
  it('gives up on a track that should play and never moves', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'performance'] })
    const { giveUp, wrapper } = await mountDeadline('https://audio.example/219.mp3', true)
    vi.advanceTimersByTime(LOAD_GIVE_UP_MS - 1000)
    expect(giveUp).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1500)
    expect(giveUp).toHaveBeenCalledOnce()
    wrapper.unmount()
  })

  it.each([
    ['a track that plays', (t: Awaited<ReturnType<typeof mountDeadline>>) => {
      const timer = setInterval(() => { t.element.currentTime += 0.5 }, 500)
      return () => clearInterval(timer)
    }],
    ['a long seek', (t: Awaited<ReturnType<typeof mountDeadline>>) => {
      t.element.seeking = true
      return () => {}
    }],
    ['a paused track', (t: Awaited<ReturnType<typeof mountDeadline>>) => {
      t.playing.value = false
      return () => {}
    }],
  ])('leaves %s alone', async (_, act) => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'performance'] })
    const t = await mountDeadline('blob:app://localhost/1', true)
    const stop = act(t)
    await Promise.resolve()
    vi.advanceTimersByTime(3 * LOAD_GIVE_UP_MS)
    expect(t.giveUp).not.toHaveBeenCalled()
    stop()
    t.wrapper.unmount()
  })

  it('counts from the new address when the source changes', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval', 'setTimeout', 'clearTimeout', 'performance'] })
    const t = await mountDeadline('blob:app://localhost/1', true)
    vi.advanceTimersByTime(LOAD_GIVE_UP_MS - 2000)
    t.url.value = 'https://audio.example/219.mp3'
    await Promise.resolve()
    vi.advanceTimersByTime(LOAD_GIVE_UP_MS - 2000)
    expect(t.giveUp).not.toHaveBeenCalled()
    vi.advanceTimersByTime(2500)
    expect(t.giveUp).toHaveBeenCalledOnce()
    t.wrapper.unmount()
  })
})
