// The page half of the bridge (host/src/bridge/page_bridge.js) as the host installs it, in a
// stand-in page whose fetch plays the ipc scheme.
import { readFileSync } from 'node:fs'
import { describe, expect, it, vi } from 'vitest'
import contract from '../../../contract/host.json'

interface PageBridge {
  invoke: (command: string, args?: unknown) => Promise<unknown>
  readPart: (command: string, args: unknown, first: number, last: number) => Promise<{ bytes: Uint8Array, size: number }>
  transformCallback: (fn: (arg: unknown) => void, once?: boolean) => number
  unregisterCallback: (id: number) => void
  runCallback: (id: number, arg: unknown) => void
  __deliver: (targets: [number, number][], event: string, payload: unknown) => void
}

const source = readFileSync(new URL('../../../host/src/bridge/page_bridge.js', import.meta.url), 'utf8')
const installHostBridge = new Function(`${source}\nreturn installHostBridge`)() as
  (target: Record<string, unknown>, c: typeof contract) => void

function page(answer: Response | (() => Response) = new Response('null', { headers: { 'Content-Type': 'application/json' } })) {
  const fetch = vi.fn(async (_url: string, _init: RequestInit) => typeof answer === 'function' ? answer() : answer)
  const target: Record<string, unknown> = { fetch, console: { error: vi.fn() } }
  installHostBridge(target, contract)
  return { target, fetch, bridge: target[contract.bridgeGlobal] as PageBridge }
}

describe('invoke', () => {
  it.each([
    ['an argument object as JSON text', 'read_hymn_audio', { hymnType: 'cantado', filename: '7.mp3' },
      'ipc://localhost/read_hymn_audio', 'text/plain;charset=UTF-8', '{"hymnType":"cantado","filename":"7.mp3"}'],
    ['no arguments as an empty object', 'get_audio_status', undefined,
      'ipc://localhost/get_audio_status', 'text/plain;charset=UTF-8', '{}'],
    ['a name with reserved characters, encoded', 'event:listen', {},
      'ipc://localhost/event%3Alisten', 'text/plain;charset=UTF-8', '{}'],
  ])('sends %s', async (_name, command, args, url, type, body) => {
    const { bridge, fetch } = page()
    await bridge.invoke(command, args)
    expect(fetch).toHaveBeenCalledWith(url, { method: 'POST', headers: { 'Content-Type': type }, body })
  })

  it('sends bytes as they are', async () => {
    const { bridge, fetch } = page()
    const bytes = new Uint8Array([1, 2, 3])
    await bridge.invoke('import_audio_zip', bytes)
    expect(fetch.mock.calls[0]![1]).toEqual({ method: 'POST', headers: { 'Content-Type': 'application/octet-stream' }, body: bytes })
  })

  it.each([
    ['a JSON answer as its value', new Response('{"ready":true}', { headers: { 'Content-Type': 'application/json' } }), { ready: true }],
    ['a byte answer as a Uint8Array', new Response(new Uint8Array([0, 255, 7]), { headers: { 'Content-Type': 'application/octet-stream' } }),
      new Uint8Array([0, 255, 7])],
  ])('resolves with %s', async (_name, response, value) => {
    expect(await page(response).bridge.invoke('x')).toEqual(value)
  })

  it('rejects with the host text as a plain string', async () => {
    const { bridge } = page(new Response('Audios locales no disponibles', { status: 400 }))
    await expect(bridge.invoke('read_hymn_audio', {})).rejects.toBe('Audios locales no disponibles')
  })
})

describe('readPart', () => {
  const part = (status: number, body: Uint8Array<ArrayBuffer> | string, range?: string) => new Response(body, {
    status,
    headers: { 'Content-Type': typeof body === 'string' ? 'text/plain' : 'application/octet-stream', ...(range ? { 'Content-Range': range } : {}) },
  })

  it('asks for the range with the command\'s arguments', async () => {
    const { bridge, fetch } = page(part(206, new Uint8Array([1, 2]), 'bytes 0-1/9'))
    await bridge.readPart('read_hymn_audio', { hymnType: 'cantado', filename: '7.mp3' }, 0, 4194303)
    expect(fetch).toHaveBeenCalledWith('ipc://localhost/read_hymn_audio', {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8', 'Range': 'bytes=0-4194303' },
      body: '{"hymnType":"cantado","filename":"7.mp3"}',
    })
  })

  it.each([
    ['a part with the file\'s size', part(206, new Uint8Array([7, 8, 9]), 'bytes 4-6/4000000000'), [7, 8, 9], 4000000000],
    ['an empty file as no bytes', part(416, '', 'bytes */0'), [], 0],
    // A host that does not answer parts sends the whole file.
    ['a whole answer as the whole file', part(200, new Uint8Array([1, 2, 3, 4])), [1, 2, 3, 4], 4],
  ])('resolves with %s', async (_name, response, bytes, size) => {
    const got = await page(response).bridge.readPart('read_hymn_audio', {}, 0, 15)
    expect([...got.bytes]).toEqual(bytes)
    expect(got.size).toBe(size)
  })

  it('rejects with the host text as a plain string', async () => {
    const { bridge } = page(part(400, 'Archivo no encontrado: /x/cantado/7.mp3'))
    await expect(bridge.readPart('read_hymn_audio', {}, 0, 15)).rejects.toBe('Archivo no encontrado: /x/cantado/7.mp3')
  })
})

describe('the bridge object', () => {
  it('is installed once, frozen, and cannot be replaced by the page', () => {
    const { target, bridge } = page()
    installHostBridge(target, contract)
    expect(target[contract.bridgeGlobal]).toBe(bridge)
    expect(Object.isFrozen(bridge)).toBe(true)
    expect(Object.getOwnPropertyDescriptor(target, contract.bridgeGlobal)).toMatchObject({ writable: false, configurable: false, enumerable: false })
  })

  it('delivers an event to every listener even when one throws', () => {
    const { target, bridge } = page()
    const seen: unknown[] = []
    const failing = bridge.transformCallback(() => { throw new Error('roto') })
    const listening = bridge.transformCallback(arg => seen.push(arg))
    bridge.__deliver([[failing, 1], [listening, 2]], contract.progressEvent, { stage: 'done' })
    expect(seen).toEqual([{ event: contract.progressEvent, id: 2, payload: { stage: 'done' } }])
    expect((target.console as { error: ReturnType<typeof vi.fn> }).error).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['a one-time callback runs once', true, 1],
    ['a lasting callback runs every time', false, 2],
  ])('%s', (_name, once, runs) => {
    const { bridge } = page()
    const fn = vi.fn()
    const id = bridge.transformCallback(fn, once)
    bridge.runCallback(id, 'a')
    bridge.runCallback(id, 'b')
    expect(fn).toHaveBeenCalledTimes(runs)
  })

  it('forgets an unregistered callback', () => {
    const { bridge } = page()
    const fn = vi.fn()
    const id = bridge.transformCallback(fn)
    bridge.unregisterCallback(id)
    bridge.runCallback(id, 'a')
    expect(fn).not.toHaveBeenCalled()
  })
})
