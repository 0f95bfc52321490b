// The only module that talks to the desktop host's bridge object (window.__ORVELA_HOST__, injected
// by the host before any page script runs). Outside the desktop program (web site, prerendering)
// the bridge is absent: isDesktopHost() is false and every other call here rejects.

/** What the host injects. Commands travel as requests; failures reject with the host's text. */
export interface HostBridge {
  invoke: (command: string, args?: unknown, options?: unknown) => Promise<unknown>
  transformCallback: (fn: (arg: unknown) => void, once?: boolean) => number
  unregisterCallback: (id: number) => void
}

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

export function isDesktopHost(): boolean {
  return typeof window !== 'undefined' && window.__ORVELA_HOST__ != null
}

function bridge(): HostBridge {
  const host = typeof window !== 'undefined' ? window.__ORVELA_HOST__ : undefined
  if (!host) throw new Error('Host bridge not available')
  return host
}

/** Calls a host command. Resolves with its value (a Uint8Array for byte answers). */
export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return await bridge().invoke(command, args) as T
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
