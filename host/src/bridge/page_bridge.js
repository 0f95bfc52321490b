// The page half of the bridge: the object every app page finds under the contract's global name.
// The host injects this file into the top frame before the page's own scripts run, calling
// installHostBridge(window, contract) with contract/host.json. Calls travel as POST requests to
// the ipc scheme; byte answers arrive as a Uint8Array (a file answer may be read in parts);
// failures reject with the host's text as a plain string. Events come back through __deliver,
// which the host evaluates in the page.
function installHostBridge(target, contract) {
  if (target[contract.bridgeGlobal]) return
  const callbacks = new Map()
  let nextCallback = 1

  function transformCallback(fn, once = false) {
    const id = nextCallback++
    callbacks.set(id, (arg) => {
      if (once) callbacks.delete(id)
      return typeof fn === 'function' ? fn(arg) : undefined
    })
    return id
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function runCallback(id, arg) {
    const callback = callbacks.get(id)
    if (callback) callback(arg)
  }

  const address = command => `${contract.ipcScheme}://localhost/${encodeURIComponent(command)}`

  async function invoke(command, args = {}) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args)
    const response = await target.fetch(address(command), {
      method: 'POST',
      headers: { 'Content-Type': bytes ? 'application/octet-stream' : 'text/plain;charset=UTF-8' },
      body: bytes ? args : JSON.stringify(args ?? {}),
    })
    if (!response.ok) throw await response.text()
    const type = response.headers.get('Content-Type') || ''
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer())
    return response.json()
  }

  // One part of a command's file answer: its bytes from `first` to `last` (both included, cut
  // at the end of the file) and the file's size, so that a large file is never read whole.
  async function readPart(command, args, first, last) {
    const response = await target.fetch(address(command), {
      method: 'POST',
      headers: { 'Content-Type': 'text/plain;charset=UTF-8', 'Range': `bytes=${first}-${last}` },
      body: JSON.stringify(args ?? {}),
    })
    const size = /\/(\d+)$/.exec(response.headers.get('Content-Range') || '')
    // A part past the end of the file (an empty one has no part at all).
    if (response.status === 416 && size) return { bytes: new Uint8Array(0), size: Number(size[1]) }
    if (!response.ok) throw await response.text()
    const bytes = new Uint8Array(await response.arrayBuffer())
    return { bytes, size: size ? Number(size[1]) : bytes.length }
  }

  // targets: [[callbackId, listenerId], ...]; one failing listener does not stop the others.
  function deliver(targets, event, payload) {
    for (const [handler, id] of targets) {
      try {
        runCallback(handler, { event, id, payload })
      }
      catch (error) {
        target.console.error(error)
      }
    }
  }

  Object.defineProperty(target, contract.bridgeGlobal, {
    value: Object.freeze({ invoke, readPart, transformCallback, unregisterCallback, runCallback, __deliver: deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  })
}
