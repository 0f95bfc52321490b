// The only module that talks to the desktop host's bridge object. Outside the
// desktop program (web site, prerendering) the bridge is absent and every call
// here except isDesktopHost() rejects.

export interface HostBridge {
  invoke: (command: string, args?: Record<string, unknown>, options?: unknown) => Promise<unknown>
  listen: (event: string, handler: (payload: unknown) => void) => Promise<() => void> | (() => void)
  open: (options?: Record<string, unknown>) => Promise<string | string[] | null>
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

export async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return await bridge().invoke(command, args) as T
}

export async function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void> {
  return await bridge().listen(event, handler as (payload: unknown) => void)
}

export async function open(options: Record<string, unknown> = {}): Promise<string | string[] | null> {
  return await bridge().open(options)
}
