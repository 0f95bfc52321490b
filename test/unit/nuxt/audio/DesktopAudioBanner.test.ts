import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import DesktopAudioBanner from '~/components/audio/DesktopAudioBanner.vue'
import { useAudioPack } from '~/composables/useAudioPack'
import type { AudioProgress, AudioStatus } from '~/utils/audioPack'
import { audioStatus } from '../../support/audioStatus'
import { enterDesktopHost, leaveDesktopHost } from '../../support/desktopHost'

const status = (totalCount: number, foundDownloadZip: string | null = null): AudioStatus =>
  audioStatus(totalCount, { foundDownloadZip })
const progress = (processed: number, total: number, message = 'Descargando audios: 1 MB / 3 MB'): AudioProgress =>
  ({ stage: 'downloading', processed, total, message })

let unmount: (() => void) | undefined

async function mountBanner() {
  const wrapper = await mountSuspended(DesktopAudioBanner)
  unmount = () => wrapper.unmount()
  const text = (selector: string) => wrapper.find(selector).exists() ? wrapper.find(selector).text() : null
  const attr = (selector: string, name: string) => wrapper.find(selector).exists() ? wrapper.find(selector).attributes(name) ?? null : null
  return {
    wrapper,
    view: () => ({
      case: attr('[data-testid=audio-panel]', 'data-case'),
      title: text('[data-slot=title]'),
      description: text('[data-slot=description]'),
      buttons: wrapper.findAll('button').map(b => b.text()),
      percent: text('[data-testid=audio-progress-percent]'),
      bar: attr('[data-testid=audio-progress] [data-state]', 'data-state'),
      error: text('[data-testid=audio-error]'),
      ready: text('[data-testid=audio-ready-text]'),
    }),
  }
}

beforeEach(enterDesktopHost)

afterEach(() => {
  unmount?.()
  leaveDesktopHost()
})

describe('DesktopAudioBanner cases', () => {
  it.each([
    ['status unknown: nothing', null, null, { case: null, title: null, ready: null }],
    ['status unknown after a failed refresh: missing, with the error', null, 'sin HOME',
      { case: 'missing', title: 'Faltan los audios locales para usar sin internet', ready: null }],
    ['empty library: missing', status(0), null,
      { case: 'missing', title: 'Faltan los audios locales para usar sin internet', ready: null }],
    ['1,226 tracks: partial', status(1226), null,
      { case: 'partial', title: 'Faltan pistas por actualizar (1226 de 1,839 pistas locales)', ready: null }],
    ['no a cappella tracks: partial, naming that mode', { ...status(1226), cantadoCount: 613, instrumentalCount: 613, acapellaCount: 0 }, null,
      { case: 'partial', description: 'Tienes pistas instaladas, pero faltan pistas del modo Acapella. Descarga el paquete actualizado o cárgalo desde USB (orvela-audios.zip).' }],
    ['no instrumental tracks: partial, naming that mode', { ...status(1226), cantadoCount: 613, instrumentalCount: 0, acapellaCount: 613 }, null,
      { case: 'partial', description: 'Tienes pistas instaladas, pero faltan pistas del modo Instrumental. Descarga el paquete actualizado o cárgalo desde USB (orvela-audios.zip).' }],
    ['ready: the compact line', status(1839), null,
      { case: null, title: null, ready: 'Modo sin internet listo (1839 pistas locales)' }],
    ['ready with an error: the ready case', status(1839), 'fallo',
      { case: 'ready', title: 'Actualizar o reemplazar pistas de audio locales', ready: null }],
  ])('%s', async (_name, value, error, expected) => {
    const pack = useAudioPack()
    pack.status.value = value
    pack.errorMessage.value = error
    const { view } = await mountBanner()
    expect(view()).toMatchObject({ ...expected, error })
  })

  it('offers the archive in Descargas only while the status reports it', async () => {
    const pack = useAudioPack()
    pack.status.value = status(0, '/home/ana/Descargas/orvela-audios.zip')
    const { view } = await mountBanner()
    expect(view().buttons[0]).toBe('Importar orvela-audios.zip detectado en Descargas')
    pack.status.value = status(0)
    await nextTick()
    expect(view().buttons).toEqual(['Descargar audios (~3.68 GB)', 'Cargar ZIP desde USB o carpeta'])
  })

  it('renders nothing outside the desktop host', async () => {
    delete window.__ORVELA_HOST__
    const pack = useAudioPack()
    pack.status.value = status(0)
    pack.errorMessage.value = 'fallo'
    const { wrapper } = await mountBanner()
    expect(wrapper.html()).not.toContain('audio-')
  })
})

describe('DesktopAudioBanner progress', () => {
  it.each([
    ['no total: no percentage, an indeterminate bar', progress(0, 0, 'Iniciando...'), null, 'indeterminate'],
    ['2 of 3', progress(2, 3), '67%', 'loading'],
    ['more than the total', progress(5, 3), '100%', 'complete'],
  ])('%s', async (_name, value, percent, bar) => {
    const pack = useAudioPack()
    pack.status.value = status(0)
    pack.busy.value = true
    pack.progress.value = value
    const { view } = await mountBanner()
    expect(view()).toMatchObject({ percent, bar })
  })
})

describe('DesktopAudioBanner cancel', () => {
  it.each([
    ['idle: no cancel button', false, ['Descargar audios (~3.68 GB)', 'Cargar ZIP desde USB o carpeta']],
    ['running: "Cancelar" beside the disabled actions', true,
      ['Descargar audios (~3.68 GB)', 'Cargar ZIP desde USB o carpeta', 'Cancelar']],
  ])('%s', async (_name, busy, buttons) => {
    const pack = useAudioPack()
    pack.status.value = status(0)
    pack.busy.value = busy
    pack.progress.value = busy ? progress(1, 3) : null
    const { wrapper, view } = await mountBanner()
    expect(view().buttons).toEqual(buttons)
    const cancel = wrapper.find('[data-testid=audio-cancel]')
    expect(cancel.exists()).toBe(busy)
    if (busy) expect(cancel.attributes('disabled')).toBeUndefined()
  })
})

describe('DesktopAudioBanner replace request', () => {
  it('stays open after an operation that keeps the library ready, until " Cerrar "', async () => {
    const pack = useAudioPack()
    pack.status.value = status(1839)
    const { wrapper, view } = await mountBanner()
    await wrapper.find('[data-testid=audio-replace]').trigger('click')
    expect(view()).toMatchObject({ case: 'ready', buttons: ['Descargar audios (~3.68 GB)', 'Cargar ZIP desde USB o carpeta', 'Cerrar'] })

    pack.busy.value = true
    await nextTick()
    expect(view().buttons).not.toContain('Cerrar')
    pack.status.value = status(1839)
    pack.busy.value = false
    await nextTick()
    expect(view().case).toBe('ready')

    await wrapper.find('[data-testid=audio-close]').trigger('click')
    expect(view()).toMatchObject({ case: null, ready: 'Modo sin internet listo (1839 pistas locales)' })
  })

  it('closes once an operation that made the library ready has finished', async () => {
    const pack = useAudioPack()
    pack.status.value = status(1839)
    const { wrapper, view } = await mountBanner()
    await wrapper.find('[data-testid=audio-replace]').trigger('click')
    // The library went incomplete behind the program's back; the next import completes it.
    pack.status.value = status(1226)
    pack.busy.value = true
    await nextTick()
    pack.status.value = status(1839)
    await nextTick()
    expect(view().case).toBe('ready')
    pack.busy.value = false
    await nextTick()
    await nextTick()
    expect(view()).toMatchObject({ case: null, ready: 'Modo sin internet listo (1839 pistas locales)' })
  })
})
