// The only module that talks to the desktop host's bridge object (injected by the host under the
// contract's global name before any page script runs). Outside the desktop program (web site,
// prerendering) the bridge is absent: isDesktopHost() is false and every other call here rejects.
import contract from '../../contract/host.json'
import type { AudioStatus } from './audioPack'
import type { BibleVersion, PassageText } from './passage'
import type { MediaSupport } from './mediaSupport'
import type { ProjectionState } from './projectionScreens'
import type { Rendition } from './catalogue'
import type { BroadcastDevice, CompanionRole, CompanionState } from './companion'
import type { Song, StoredSong } from './song'
import type { FilePart } from './trackRead'

/** What the host injects. Commands travel as requests; failures reject with the host's text. */
export interface HostBridge {
  invoke: (command: string, args?: unknown) => Promise<unknown>
  readPart: (command: string, args: unknown, first: number, last: number) => Promise<FilePart>
  transformCallback: (fn: (arg: unknown) => void, once?: boolean) => number
  unregisterCallback: (id: number) => void
}

/**
 * Every host command: its arguments and what it answers. The names and argument keys are those of
 * contract/host.json, which the host reads too.
 */
export interface HostCommands {
  get_audio_status: { args: Record<string, never>, result: AudioStatus }
  download_audio_pack: { args: { url: string }, result: AudioStatus }
  import_audio_zip: { args: { zipPath: string }, result: AudioStatus }
  /** The track's bytes. This host answers them raw, as a Uint8Array; an array of numbers is still taken. */
  read_hymn_audio: { args: { hymnType: Rendition, filename: string }, result: Uint8Array | number[] }
  /** Stops the running download or import (which then rejects); answers null either way. */
  cancel_audio_task: { args: Record<string, never>, result: null }
  /** The projection window and the monitors it may go to. */
  get_projection: { args: Record<string, never>, result: ProjectionState }
  /** `monitor`: the connector chosen before, or "" for the first monitor that is not the operator's. */
  open_projection: { args: { monitor: string }, result: ProjectionState }
  close_projection: { args: Record<string, never>, result: ProjectionState }
  /** Remembers the choice and, when the window is open, moves it there. */
  choose_projection_monitor: { args: { monitor: string }, result: ProjectionState }
  /** Each monitor shows its number for a few seconds. */
  identify_monitors: { args: Record<string, never>, result: null }
  /** Whether this machine has a sound output and an MP3 decoder; changes come as the media event. */
  get_media_support: { args: Record<string, never>, result: MediaSupport }
  /** The network companion: off, or on with its addresses, devices and pairing requests. */
  get_companion: { args: Record<string, never>, result: CompanionState }
  /** Listens on `port`; a taken port leaves it off with `error` said and `offerPort` offered. */
  enable_companion: { args: { port: number }, result: CompanionState }
  /** Nothing listens any more; every connection closes. */
  disable_companion: { args: Record<string, never>, result: CompanionState }
  /** The operator's "Permitir": the phone gets its own token, with this role. */
  allow_companion_device: { args: { requestId: string, role: CompanionRole }, result: CompanionState }
  /** The operator's "Rechazar". */
  refuse_companion_device: { args: { requestId: string }, result: CompanionState }
  /** "Quitar": its token opens nothing any more and its connection closes now. */
  remove_companion_device: { args: { deviceId: string }, result: CompanionState }
  /** A view-only device for a broadcast source, whose token goes into the address the operator copies. */
  add_broadcast_device: { args: Record<string, never>, result: BroadcastDevice }
  /** Sends a state message (the projection's) or the companion's context to every paired device. */
  publish_companion: { args: { message: Record<string, unknown> }, result: null }
  /** Every own song; `notice` tells of a damaged library opened from its backup. */
  list_songs: { args: Record<string, never>, result: { songs: Song[], notice: string | null } }
  get_song: { args: { id: string }, result: Song }
  /** One transaction; a song whose new recording cannot be copied in is refused whole. */
  save_songs: { args: { songs: StoredSong[] }, result: { songs: Song[], refused: { id: string, error: string }[] } }
  delete_songs: { args: { ids: string[] }, result: null }
  /** The stored recording's bytes, as hymn tracks come. */
  read_song_recording: { args: { id: string }, result: Uint8Array | number[] }
  /** A chosen song file or ZIP, whole. */
  read_song_file: { args: { path: string }, result: Uint8Array | number[] }
  /** One ZIP of the given texts and the named songs' recordings, written at `path`. */
  export_songs: { args: { path: string, files: { name: string, text?: string, recordingOf?: string }[] }, result: string }
  /** The Bibles installed for SWORD (system modules and ~/.sword). */
  list_bibles: { args: Record<string, never>, result: BibleVersion[] }
  /** The verses of an OSIS reference ("John.3.16-John.3.18") in the Bible whose id is `version`. */
  read_passage: { args: { version: string, reference: string }, result: PassageText }
}
export type HostCommand = keyof HostCommands

// Compile-time check: the map names exactly the contract's commands.
type Same<A, B> = [A] extends [B] ? ([B] extends [A] ? true : false) : false
const mapMatchesContract: Same<HostCommand, keyof typeof contract.commands> = true
void mapMatchesContract

/** One host event as a listener receives it. */
export interface HostEvent<T> {
  event: string
  id: number
  payload: T
}

export interface OpenDialogOptions {
  multiple?: boolean
  directory?: boolean
  title?: string
  filters?: { name: string, extensions: string[] }[]
}

declare global {
  interface Window {
    __ORVELA_HOST__?: HostBridge
  }
}

function hostObject(): HostBridge | undefined {
  if (typeof window === 'undefined') return undefined
  return (window as unknown as Record<string, HostBridge | undefined>)[contract.bridgeGlobal] ?? undefined
}

export function isDesktopHost(): boolean {
  return hostObject() != null
}

function bridge(): HostBridge {
  const host = hostObject()
  if (!host) throw new Error('Host bridge not available')
  return host
}

type ArgsOf<C extends HostCommand> = HostCommands[C]['args']

/** Calls a host command. Resolves with its value (a Uint8Array for byte answers). */
export async function invoke<C extends HostCommand>(
  command: C,
  ...args: ArgsOf<C> extends Record<string, never> ? [] : [ArgsOf<C>]
): Promise<HostCommands[C]['result']> {
  return await bridge().invoke(command, args[0] ?? {}) as HostCommands[C]['result']
}

/** The commands that answer with a file of the host, which may be read in parts. */
export type FileCommand = 'read_hymn_audio' | 'read_song_recording' | 'read_song_file'

/** The bytes from `first` to `last` (both included, cut at the end) of a command's file, and the file's size. */
export async function readPart<C extends FileCommand>(command: C, args: ArgsOf<C>, first: number, last: number): Promise<FilePart> {
  return await bridge().readPart(command, args, first, last)
}

/**
 * Listens to a host event. Resolves, once the host has registered the listener, with the function
 * that removes it (from the page first, then from the host).
 */
export async function listen<T = unknown>(event: string, handler: (event: HostEvent<T>) => void): Promise<() => Promise<void>> {
  const host = bridge()
  const handlerId = host.transformCallback(handler as (arg: unknown) => void)
  let eventId: number
  try {
    eventId = await host.invoke('event:listen', { event, handler: handlerId }) as number
  }
  catch (error) {
    host.unregisterCallback(handlerId)
    throw error
  }
  return async () => {
    host.unregisterCallback(handlerId)
    await host.invoke('event:unlisten', { event, eventId })
  }
}

/** The native open-file dialog, modal to the window: a path, a list when `multiple`, or null. */
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return await bridge().invoke('dialog:open', { options }) as string | string[] | null
}

/**
 * The native save dialog, opened on the user's Downloads with `name` offered: the user picks the
 * folder, the host writes `text` there. The saved path, or null when the user cancelled.
 */
export async function save(name: string, text: string): Promise<string | null> {
  return await bridge().invoke('dialog:save', { name, text }) as string | null
}

/** The same save dialog, answering only the path chosen (null when cancelled); nothing is written. */
export async function chooseSavePath(name: string): Promise<string | null> {
  return await bridge().invoke('dialog:save', { name }) as string | null
}
