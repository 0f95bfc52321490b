// The projection window where the UI runs: in the desktop program a window of the host's on the
// chosen monitor (useProjectionScreens), in a browser a second window of this site opened by the
// page itself. Everything else goes through the link (useProjectionLink).
import { useProjectionLink } from './useProjectionLink'
import { useProjectionScreens } from './useProjectionScreens'

export function useProjection() {
  const link = useProjectionLink()
  // Installs the host's window as the opener before anyone opens.
  const screens = useProjectionScreens()
  return { open: link.open, toggle: link.toggle, close: link.close, screens }
}
