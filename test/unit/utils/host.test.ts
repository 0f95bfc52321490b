// app/utils/host.ts against the contract the host reads: every command is sent with exactly the
// argument keys contract/host.json lists for it.
import { afterEach, describe, expect, it, vi } from 'vitest'
import contract from '../../../contract/host.json'
import { invoke, isDesktopHost, type HostCommand, type HostCommands } from '../../../app/utils/host'

const samples: { [C in HostCommand]: HostCommands[C]['args'] } = {
  get_audio_status: {},
  download_audio_pack: { url: 'https://releases.orvela.example/latest/orvela-audios.zip' },
  import_audio_zip: { zipPath: '/home/ana/Descargas/orvela-audios.zip' },
  read_hymn_audio: { hymnType: 'acapella', filename: '007.mp3' },
  cancel_audio_task: {},
  get_projection: {},
  open_projection: { monitor: 'HDMI-1' },
  close_projection: {},
  choose_projection_monitor: { monitor: '' },
  identify_monitors: {},
  get_media_support: {},
  get_companion: {},
  enable_companion: { port: 8765 },
  disable_companion: {},
  allow_companion_device: { requestId: 'a1b2', role: 'control' },
  refuse_companion_device: { requestId: 'a1b2' },
  remove_companion_device: { deviceId: 'c3d4' },
  add_broadcast_device: {},
  publish_companion: { message: { type: 'state' } },
  list_songs: {},
  get_song: { id: 'c0ffee' },
  save_songs: { songs: [] },
  delete_songs: { ids: ['c0ffee'] },
  read_song_recording: { id: 'c0ffee' },
  read_song_file: { path: '/media/usb/cantos.zip' },
  export_songs: { path: '/home/ana/cantos.zip', files: [{ name: 'Santo.xml', text: '<song/>' }] },
  list_bibles: {},
  read_passage: { version: 'spaRV1909eb', reference: 'John.3.16-John.3.18' },
}

function installBridge() {
  const bridge = { invoke: vi.fn(async () => null), transformCallback: vi.fn(), unregisterCallback: vi.fn() }
  vi.stubGlobal('window', { [contract.bridgeGlobal]: bridge })
  return bridge
}

afterEach(() => {
  vi.unstubAllGlobals()
})

describe('invoke', () => {
  it.each(Object.entries(contract.commands))('%s sends the keys of the contract', async (command, keys) => {
    const bridge = installBridge()
    const args = samples[command as HostCommand]
    await (invoke as (c: string, a: unknown) => Promise<unknown>)(command, args)
    expect(bridge.invoke).toHaveBeenCalledWith(command, args)
    expect(Object.keys(args)).toEqual(keys)
  })

  it('names no command the host does not know', () => {
    expect(Object.keys(samples).sort()).toEqual(Object.keys(contract.commands).sort())
  })
})

describe('isDesktopHost', () => {
  it.each([
    ['with the bridge object', true],
    ['without it', false],
  ])('%s', (_name, present) => {
    vi.stubGlobal('window', present ? { [contract.bridgeGlobal]: {} } : {})
    expect(isDesktopHost()).toBe(present)
  })
})
