// What this machine's sound can do, as the desktop host finds it (utils/mediaSupport): asked once
// per page load, then told of every change (a sound server started or gone, a USB headset
// plugged in). Null outside the desktop program and until the host has answered.
//
//   const support = useMediaSupport()   // shallowRef<MediaSupport | null>
import { shallowRef } from 'vue'
import contract from '../../contract/host.json'
import { invoke, isDesktopHost, listen } from '~/utils/host'
import { readMediaSupport, type MediaSupport } from '~/utils/mediaSupport'

const support = shallowRef<MediaSupport | null>(null)
let asked = false

function warn(error: unknown) {
  console.warn('[useMediaSupport]', error)
}

export function useMediaSupport() {
  if (!asked && isDesktopHost()) {
    asked = true
    const apply = (value: unknown) => { support.value = readMediaSupport(value) ?? support.value }
    void listen(contract.mediaEvent, event => apply(event.payload)).catch(warn)
    void invoke('get_media_support').then(apply).catch(warn)
  }
  return support
}
