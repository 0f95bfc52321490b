// The projection window where the UI runs: in a browser a second window of this site, opened by
// the page itself. Everything else goes through the link (useProjectionLink).
import { useProjectionLink } from './useProjectionLink'

export function useProjection() {
  const link = useProjectionLink()
  return { open: link.open, toggle: link.toggle, close: link.close }
}
