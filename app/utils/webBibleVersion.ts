// Which Bible the web build carries and where: read by the UI and checked by the build that
// converts it (scripts/data/build-bible.mjs), so the two cannot drift apart.
import type { BibleVersion } from './passage'

/** The file's address; the service worker keeps it once a passage has been read. */
export const WEB_BIBLE_PATH = '/biblia/RV1909.json.gz'

/** The Bible the web build carries, as the host would list it. */
export const WEB_BIBLE: BibleVersion = {
  id: 'spaRV1909eb',
  abbreviation: 'RV1909',
  name: 'Reina Valera 1909',
  language: 'es',
  problem: null,
}
