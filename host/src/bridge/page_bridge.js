// The page half of the bridge: the object every app page finds under the contract's global name.
// The host injects this file into the top frame before the page's own scripts run, calling
// installHostBridge(window, contract) with contract/host.json. Calls travel as POST requests to
// the ipc scheme; byte answers arrive as a Uint8Array; failures reject with the host's text as a
// plain string. Events come back through __deliver, which the host evaluates in the page.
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

  async function invoke(command, args = {}) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args)
    const response = await target.fetch(`${contract.ipcScheme}://localhost/${encodeURIComponent(command)}`, {
      method: 'POST',
      headers: { 'Content-Type': bytes ? 'application/octet-stream' : 'text/plain;charset=UTF-8' },
      body: bytes ? args : JSON.stringify(args ?? {}),
    })
    if (!response.ok) throw await response.text()
    const type = response.headers.get('Content-Type') || ''
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer())
    return response.json()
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
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback, __deliver: deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  })
}
