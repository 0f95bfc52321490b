#include "bridge/page_script.hpp"

namespace orvela::bridge {

// Injected into the top frame of every app page before its own scripts run.
// Calls travel as POST requests to the ipc scheme; byte answers arrive as a Uint8Array;
// failures reject with the host's text as a plain string.
std::string_view bridge_script() {
  return R"JS((() => {
  if (window.__ORVELA_HOST__) return;
  const callbacks = new Map();
  let nextCallback = 1;

  function transformCallback(fn, once = false) {
    const id = nextCallback++;
    callbacks.set(id, (arg) => {
      if (once) callbacks.delete(id);
      return typeof fn === 'function' ? fn(arg) : undefined;
    });
    return id;
  }
  function unregisterCallback(id) { callbacks.delete(id); }
  function runCallback(id, arg) {
    const cb = callbacks.get(id);
    if (cb) cb(arg);
  }

  async function invoke(command, args = {}, options = undefined) {
    const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const response = await fetch('ipc://localhost/' + encodeURIComponent(command), {
      method: 'POST',
      headers: { 'Content-Type': bytes ? 'application/octet-stream' : 'text/plain;charset=UTF-8' },
      body: bytes ? args : JSON.stringify(args ?? {}),
    });
    if (!response.ok) throw await response.text();
    const type = response.headers.get('Content-Type') || '';
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await response.arrayBuffer());
    return response.json();
  }

  // targets: [[callbackId, listenerId], ...]
  function deliver(targets, event, payload) {
    for (const [handler, id] of targets) {
      try { runCallback(handler, { event, id, payload }); } catch (e) { console.error(e); }
    }
  }

  Object.defineProperty(window, '__ORVELA_HOST__', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback, __deliver: deliver }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";
}

}  // namespace orvela::bridge
