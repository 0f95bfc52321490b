import { afterEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import { useFullscreenToggle } from '~/composables/useFullscreenToggle'

// Own properties on document and <html> shadow whatever the test DOM provides.
const patched: Array<[object, string]> = []
function patch(target: object, name: string, value: unknown) {
  Object.defineProperty(target, name, { configurable: true, writable: true, value })
  patched.push([target, name])
}
afterEach(() => {
  for (const [target, name] of patched.splice(0)) Reflect.deleteProperty(target, name)
})

const Probe = defineComponent({
  setup() {
    return useFullscreenToggle()
  },
  render: () => h('div'),
})

describe('useFullscreenToggle', () => {
  const root = () => document.documentElement

  it.each([
    ['the standard call', 'requestFullscreen', {}],
    ['the WebKit call when the standard one is missing', 'webkitRequestFullscreen', { requestFullscreen: undefined }],
    ['the Mozilla call after WebKit', 'mozRequestFullScreen', { requestFullscreen: undefined, webkitRequestFullscreen: undefined }],
  ])('enters full screen through %s', async (_name, used, missing) => {
    patch(document, 'fullscreenElement', null)
    for (const [name, value] of Object.entries(missing)) patch(root(), name, value)
    const request = vi.fn(() => Promise.reject(new Error('refused')))
    patch(root(), used, request)
    const wrapper = await mountSuspended(Probe)
    wrapper.vm.toggleFullscreen()
    expect(request).toHaveBeenCalledOnce()
    wrapper.unmount()
  })

  it.each([
    ['standard element, standard exit', 'fullscreenElement', 'exitFullscreen', {}],
    ['WebKit element, standard exit', 'webkitFullscreenElement', 'exitFullscreen', {}],
    ['Microsoft element, WebKit exit', 'msFullscreenElement', 'webkitExitFullscreen', { exitFullscreen: undefined }],
  ])('leaves full screen: %s', async (_name, element, used, missing) => {
    patch(document, 'fullscreenElement', null)
    patch(document, element, root())
    for (const [name, value] of Object.entries(missing)) patch(document, name, value)
    const exit = vi.fn(() => Promise.resolve())
    patch(document, used, exit)
    const request = vi.fn()
    patch(root(), 'requestFullscreen', request)
    const wrapper = await mountSuspended(Probe)
    wrapper.vm.toggleFullscreen()
    expect(exit).toHaveBeenCalledOnce()
    expect(request).not.toHaveBeenCalled()
    wrapper.unmount()
  })

  it.each(['fullscreenchange', 'webkitfullscreenchange', 'mozfullscreenchange', 'MSFullscreenChange'])(
    'follows %s while mounted and stops listening when unmounted',
    async (event) => {
      patch(document, 'fullscreenElement', null)
      const wrapper = await mountSuspended(Probe)
      expect(wrapper.vm.isFullscreen).toBe(false)
      patch(document, 'fullscreenElement', root())
      document.dispatchEvent(new Event(event))
      expect(wrapper.vm.isFullscreen).toBe(true)

      const vm = wrapper.vm
      wrapper.unmount()
      patch(document, 'fullscreenElement', null)
      document.dispatchEvent(new Event(event))
      expect(vm.isFullscreen).toBe(true)
    },
  )
})
