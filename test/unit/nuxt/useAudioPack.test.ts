import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useRuntimeConfig } from '#imports'
import { useAudioPack } from '~/composables/useAudioPack'
import { invoke, listen, open, type HostEvent } from '~/utils/host'
import type { AudioProgress, AudioStatus } from '~/utils/audioPack'
import { audioStatus } from '../support/audioStatus'
import { enterDesktopHost, leaveDesktopHost } from '../support/desktopHost'

vi.mock('~/utils/host', async (importOriginal) => {
  const original = await importOriginal<typeof import('~/utils/host')>()
  return { ...original, invoke: vi.fn(), listen: vi.fn(), open: vi.fn() }
})

const invokeMock = vi.mocked(invoke)
const listenMock = vi.mocked(listen)
const openMock = vi.mocked(open)
let releasesBase: string

const status = audioStatus

const step = (stage: AudioProgress['stage'], processed: number, total: number, message: string): AudioProgress =>
  ({ stage, processed, total, message })

/** The host side of one operation: records the calls in order and lets the test drive events. */
function fakeHost() {
  const calls: string[] = []
  let handler: ((event: HostEvent<AudioProgress>) => void) | undefined
  const unlisten = vi.fn(async () => {
    calls.push('unlisten')
    handler = undefined
  })
  listenMock.mockImplementation(async (event, fn) => {
    calls.push(`listen ${event}`)
    handler = fn as typeof handler
    return unlisten
  })
  return {
    calls,
    unlisten,
    emit: (payload: AudioProgress) => handler?.({ event: 'audio-pack://progress', id: 1, payload }),
    /** The next command stays pending until `finish` or `fail`. */
    pending() {
      let settle!: { finish: (s: AudioStatus) => void, fail: (e: unknown) => void }
      invokeMock.mockImplementationOnce((command, args) => {
        calls.push(`${command} ${JSON.stringify(args)}`)
        return new Promise((resolve, reject) => {
          settle = { finish: resolve as (s: AudioStatus) => void, fail: reject }
        })
      })
      return {
        finish: (status: AudioStatus) => settle.finish(status),
        fail: (error: unknown) => settle.fail(error),
      }
    },
  }
}

beforeEach(() => {
  releasesBase = useRuntimeConfig().public.releasesBase
  enterDesktopHost()
  invokeMock.mockReset()
  listenMock.mockReset()
  openMock.mockReset()
})

afterEach(() => {
  leaveDesktopHost()
  useRuntimeConfig().public.releasesBase = releasesBase
  vi.restoreAllMocks()
})

describe('useAudioPack outside the desktop host', () => {
  it('is inert: no host call, no state change', async () => {
    delete window.__ORVELA_HOST__
    const pack = useAudioPack()
    pack.status.value = status(3, { foundDownloadZip: '/home/ana/Descargas/orvela-audios.zip' })
    expect(pack.isDesktopHost).toBe(false)
    expect(await pack.refreshAudioStatus()).toBeNull()
    await pack.downloadAudioPack()
    await pack.importAudioZipFromDisk()
    await pack.importDetectedZip()
    expect([invokeMock, listenMock, openMock].map(m => m.mock.calls.length)).toEqual([0, 0, 0])
    expect([pack.busy.value, pack.progress.value, pack.errorMessage.value]).toEqual([false, null, null])
  })
})

describe('useAudioPack status', () => {
  it.each([
    ['a ready library', status(1839)],
    ['a partial library', status(1226)],
  ])('%s is stored as the host answers it', async (_name, answer) => {
    invokeMock.mockResolvedValue(answer)
    const pack = useAudioPack()
    expect(await pack.refreshAudioStatus()).toEqual(answer)
    expect(invokeMock).toHaveBeenCalledWith('get_audio_status')
    expect(pack.status.value).toEqual(answer)
  })

  it.each([
    ['a host text', 'No se pudo resolver app_data_dir: sin HOME', 'No se pudo resolver app_data_dir: sin HOME'],
    ['an error object', new TypeError('Load failed'), 'Load failed'],
  ])('stores the text of %s and keeps the last status', async (_name, failure, text) => {
    const pack = useAudioPack()
    pack.status.value = status(1226)
    invokeMock.mockRejectedValueOnce(failure)
    expect(await pack.refreshAudioStatus()).toBeNull()
    expect(pack.errorMessage.value).toBe(text)
    expect(pack.status.value?.totalCount).toBe(1226)

    // A later successful refresh leaves the error on screen until the next operation.
    invokeMock.mockResolvedValueOnce(status(1839))
    await pack.refreshAudioStatus()
    expect(pack.status.value?.totalCount).toBe(1839)
    expect(pack.errorMessage.value).toBe(text)
  })
})

describe('useAudioPack operations', () => {
  it('downloads from the release address, following progress while the call runs', async () => {
    useRuntimeConfig().public.releasesBase = 'http://127.0.0.1:47123//'
    const host = fakeHost()
    const call = host.pending()
    const pack = useAudioPack()
    pack.errorMessage.value = 'fallo anterior'
    const running = pack.downloadAudioPack()

    expect(pack.busy.value).toBe(true)
    expect(pack.errorMessage.value).toBeNull()
    expect(pack.progress.value).toEqual(step('downloading', 0, 0, 'Iniciando...'))
    expect(pack.progressPercent.value).toBeUndefined()
    await vi.waitFor(() => expect(host.calls).toHaveLength(2))
    expect(host.calls).toEqual([
      'listen audio-pack://progress',
      'download_audio_pack {"url":"http://127.0.0.1:47123/orvela-audios.zip"}',
    ])

    host.emit(step('downloading', 1_048_576, 3_145_728, 'Descargando audios: 1 MB / 3 MB'))
    expect(pack.progress.value?.message).toBe('Descargando audios: 1 MB / 3 MB')
    expect(pack.progressPercent.value).toBe(33)
    host.emit(step('extracting', 1200, 1839, 'Extrayendo audios (1200 pistas)...'))
    expect(pack.progressPercent.value).toBe(65)

    call.finish(status(1839))
    await running
    expect(host.calls.at(-1)).toBe('unlisten')
    expect(pack.busy.value).toBe(false)
    expect(pack.status.value?.ready).toBe(true)
    expect(pack.progress.value?.message).toBe('Extrayendo audios (1200 pistas)...')
  })

  it('ignores a second operation while one runs', async () => {
    const host = fakeHost()
    const call = host.pending()
    const pack = useAudioPack()
    pack.status.value = status(0, { foundDownloadZip: '/home/ana/Descargas/orvela-audios.zip' })
    openMock.mockResolvedValue('/media/usb/orvela-audios.zip')
    const first = pack.downloadAudioPack()
    await Promise.all([pack.downloadAudioPack(), pack.importDetectedZip(), pack.importAudioZipFromDisk()])
    await vi.waitFor(() => expect(host.calls).toHaveLength(2))
    call.finish(status(1839))
    await first
    expect(host.calls.filter(c => !c.includes('listen'))).toEqual([
      'download_audio_pack {"url":"https://releases.orvela.example/latest/orvela-audios.zip"}',
    ])
    expect(openMock).not.toHaveBeenCalled()
  })

  it.each([
    ['the command fails', 'command'],
    ['the subscription fails', 'listen'],
  ])('keeps the status and shows the host text when %s', async (_name, failing) => {
    const host = fakeHost()
    const pack = useAudioPack()
    pack.status.value = status(1226)
    if (failing === 'listen') listenMock.mockRejectedValueOnce('Command event:listen not allowed by ACL')
    else invokeMock.mockRejectedValueOnce('Archivo ZIP invalido: no es un archivo ZIP')
    await pack.importDetectedZip() // no archive detected: nothing happens
    expect(listenMock).not.toHaveBeenCalled()

    pack.status.value = status(1226, { foundDownloadZip: '/home/ana/Descargas/orvela-audios.zip' })
    await pack.importDetectedZip()
    expect(pack.errorMessage.value).toBe(failing === 'listen'
      ? 'Command event:listen not allowed by ACL'
      : 'Archivo ZIP invalido: no es un archivo ZIP')
    expect(pack.status.value.totalCount).toBe(1226)
    expect(pack.busy.value).toBe(false)
    expect(host.unlisten).toHaveBeenCalledTimes(failing === 'listen' ? 0 : 1)
    expect(invokeMock).toHaveBeenCalledTimes(failing === 'listen' ? 0 : 1)
  })

  it.each([
    ['a download', (pack: ReturnType<typeof useAudioPack>) => pack.downloadAudioPack()],
    ['an import', (pack: ReturnType<typeof useAudioPack>) => pack.importDetectedZip()],
  ])('cancels %s: the host is asked once and its refusal is shown', async (_name, start) => {
    const host = fakeHost()
    const call = host.pending()
    const pack = useAudioPack()
    pack.status.value = status(0, { foundDownloadZip: '/home/ana/Descargas/orvela-audios.zip' })
    const running = start(pack)
    await vi.waitFor(() => expect(host.calls).toHaveLength(2))
    invokeMock.mockResolvedValueOnce(null)
    await pack.cancelAudioTask()
    expect(invokeMock).toHaveBeenLastCalledWith('cancel_audio_task')
    call.fail('Operación cancelada.')
    await running
    expect([pack.busy.value, pack.errorMessage.value]).toEqual([false, 'Operación cancelada.'])
    expect(pack.status.value?.totalCount).toBe(0)

    invokeMock.mockClear()
    await pack.cancelAudioTask()
    expect(invokeMock).not.toHaveBeenCalled()
  })

  it.each([
    ['fails', (call: ReturnType<ReturnType<typeof fakeHost>['pending']>) => call.fail('Operación cancelada.')],
    ['succeeds', (call: ReturnType<ReturnType<typeof fakeHost>['pending']>) => call.finish(status(1839))],
  ])('shows the outcome and leaves busy together when the call %s, before the subscription has ended', async (_name, settle) => {
    const host = fakeHost()
    let endSubscription!: () => void
    host.unlisten.mockImplementationOnce(() => new Promise<void>((resolve) => { endSubscription = resolve }))
    const call = host.pending()
    const pack = useAudioPack()
    const running = pack.downloadAudioPack()
    await vi.waitFor(() => expect(host.calls).toHaveLength(2))
    settle(call)
    await vi.waitFor(() => expect(host.unlisten).toHaveBeenCalled())
    expect(pack.busy.value).toBe(false)
    expect(pack.errorMessage.value !== null || pack.status.value?.ready).toBe(true)
    // An event that slips in before the host has dropped the subscription changes nothing.
    const shown = pack.progress.value
    host.emit(step('extracting', 5, 1839, 'Extrayendo audios (5 pistas)...'))
    expect(pack.progress.value).toEqual(shown)
    endSubscription()
    await running
  })

  it('clears busy even when ending the subscription fails', async () => {
    const host = fakeHost()
    host.unlisten.mockRejectedValueOnce('window gone')
    invokeMock.mockResolvedValueOnce(status(1839))
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const pack = useAudioPack()
    await pack.downloadAudioPack()
    expect(pack.busy.value).toBe(false)
    expect(pack.status.value?.ready).toBe(true)
    expect(warn).toHaveBeenCalledWith('[useAudioPack] No se pudo cancelar la suscripción de progreso:', 'window gone')
  })
})

describe('useAudioPack file choice', () => {
  it('asks for one ZIP file with its title and filter, then imports it', async () => {
    fakeHost()
    openMock.mockResolvedValue('/media/usb/orvela-audios.zip')
    invokeMock.mockResolvedValue(status(1839))
    await useAudioPack().importAudioZipFromDisk()
    expect(openMock).toHaveBeenCalledWith({
      multiple: false,
      directory: false,
      title: 'Seleccionar orvela-audios.zip',
      filters: [{ name: 'Archivo ZIP de audios', extensions: ['zip'] }],
    })
    expect(invokeMock).toHaveBeenCalledWith('import_audio_zip', { zipPath: '/media/usb/orvela-audios.zip' })
  })

  it.each([
    ['a cancelled dialog', null],
    ['an empty answer', ''],
    ['a list of paths', ['/media/usb/a.zip', '/media/usb/b.zip']],
  ])('does nothing after %s', async (_name, answer) => {
    openMock.mockResolvedValue(answer)
    const pack = useAudioPack()
    pack.errorMessage.value = 'fallo anterior'
    await pack.importAudioZipFromDisk()
    expect(listenMock).not.toHaveBeenCalled()
    expect(invokeMock).not.toHaveBeenCalled()
    expect([pack.busy.value, pack.progress.value, pack.errorMessage.value]).toEqual([false, null, 'fallo anterior'])
  })

  it('opens one dialog for a double click', async () => {
    let choose!: (path: string | null) => void
    openMock.mockImplementation(() => new Promise((resolve) => { choose = resolve }))
    const pack = useAudioPack()
    const first = pack.importAudioZipFromDisk()
    await pack.importAudioZipFromDisk()
    await vi.waitFor(() => expect(choose).toBeTypeOf('function'))
    choose(null)
    await first
    expect(openMock).toHaveBeenCalledTimes(1)
  })

  it('shows a failing dialog as an error', async () => {
    openMock.mockRejectedValue('Command dialog:open not allowed by ACL')
    const pack = useAudioPack()
    await pack.importAudioZipFromDisk()
    expect(pack.errorMessage.value).toBe('Command dialog:open not allowed by ACL')
    expect(invokeMock).not.toHaveBeenCalled()
  })
})
