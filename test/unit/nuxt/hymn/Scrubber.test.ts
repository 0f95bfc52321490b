import { afterEach, describe, expect, it } from 'vitest'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import Scrubber from '~/components/hymn/Scrubber.vue'

// The bar sits at x = 100 and is 400 px wide.
async function mountBar(props: InstanceType<typeof Scrubber>['$props']) {
  const wrapper = await mountSuspended(Scrubber, { props, attachTo: document.body })
  const bar = wrapper.find('.scrubber').element as HTMLElement
  bar.getBoundingClientRect = () => ({ left: 100, width: 400, top: 0, height: 8, right: 500, bottom: 8, x: 100, y: 0, toJSON: () => ({}) })
  return { wrapper, bar }
}

const mouse = (target: EventTarget, type: string, clientX: number) =>
  target.dispatchEvent(new MouseEvent(type, { clientX, bubbles: true, cancelable: true }))

let unmount: (() => void) | undefined
afterEach(() => unmount?.())

describe('Scrubber', () => {
  it('jumps to the pressed point and scrubs while the button is held, anywhere in the window', async () => {
    const { wrapper, bar } = await mountBar({ modelValue: 10, max: 200 })
    unmount = () => wrapper.unmount()
    mouse(bar, 'mousedown', 200)
    await wrapper.vm.$nextTick()
    mouse(window, 'mousemove', 400)
    await wrapper.vm.$nextTick()
    mouse(window, 'mousemove', 900) // right of the bar: clamped to the end
    await wrapper.vm.$nextTick()
    mouse(window, 'mousemove', -50) // left of it: clamped to the start
    await wrapper.vm.$nextTick()
    mouse(window, 'mouseup', -50)
    await wrapper.vm.$nextTick()
    mouse(window, 'mousemove', 300) // released: only hovering
    await wrapper.vm.$nextTick()
    expect(wrapper.emitted('update:modelValue')!.map(e => e[0])).toEqual([50, 150, 200, 0])
  })

  it.each([
    [{ modelValue: 50, max: 200, secondary: 100 }, ['translateX(-50%)', 'translateX(-75%)']],
    [{ modelValue: 0, max: 0, secondary: 0 }, ['translateX(-100%)', 'translateX(-100%)']],
    [{ modelValue: 300, max: 200, secondary: 250 }, ['translateX(-0%)', 'translateX(-0%)']],
    [{ modelValue: Number.NaN, max: 100 }, ['translateX(-100%)', 'translateX(-100%)']],
  ])('draws %j as the buffered and value fills %j', async (props, transforms) => {
    const { wrapper } = await mountBar(props)
    unmount = () => wrapper.unmount()
    const fills = wrapper.findAll('.absolute.inset-0.overflow-hidden > div').map(d => (d.element as HTMLElement).style.transform)
    expect(fills).toEqual(transforms)
  })
})
