// The Bibles the UI can read and their passages. On the desktop the host reads every SWORD module
// installed (system and ~/.sword); the web build reads the Reina-Valera 1909 it carries, fetched
// the first time a passage is opened (the service worker keeps it from then on). Failures come
// back as the host's Spanish texts, thrown as strings.
import { useState } from '#imports'
import { invoke, isDesktopHost } from '~/utils/host'
import type { BibleVersion, PassageText } from '~/utils/passage'
import { decodeWebBible, readWebPassage, type WebBible } from '~/utils/webBible'
import { WEB_BIBLE, WEB_BIBLE_PATH } from '~/utils/webBibleVersion'

/** The Debian package that brings the Reina-Valera 1909, named where no Bible is installed. */
export const BIBLE_PACKAGE = 'sword-text-sparv'

let webBible: Promise<WebBible> | null = null
// The list, and a passage in the first Bible of it, asked for ahead of the passage being opened
// (the search bar shows a reference): the page takes them instead of asking again.
let listing: Promise<BibleVersion[] | null> | null = null
const readsAhead = new Map<string, Promise<PassageText>>()
// The same once they are in, for the page to draw the verses in its first frame.
let listedAhead: BibleVersion[] | null = null
const passagesIn = new Map<string, PassageText>()

function loadWebBible(): Promise<WebBible> {
  webBible ??= (async () => {
    const response = await fetch(WEB_BIBLE_PATH)
    if (!response.ok) throw new Error(`HTTP ${response.status}`)
    return await decodeWebBible(new Uint8Array(await response.arrayBuffer()))
  })().catch((error: unknown) => {
    webBible = null
    console.warn('[useBible]', error)
    throw 'No se pudo cargar el texto de la Biblia. Compruebe la conexión e inténtelo de nuevo.'
  })
  return webBible
}

function failureText(error: unknown): string {
  return typeof error === 'string' ? error : 'No se pudo leer el pasaje.'
}

export function useBible() {
  /** The Bibles found the last time they were listed; null until then. */
  const versions = useState<BibleVersion[] | null>('bible-versions', () => null)

  /** Lists the Bibles again (one installed meanwhile shows up). */
  async function listVersions(): Promise<BibleVersion[]> {
    const list = isDesktopHost() ? await invoke('list_bibles') : [WEB_BIBLE]
    versions.value = list
    return list
  }

  /** Starts listing now, for a passage about to be opened: the page takes that list. */
  function readAhead(osis: string) {
    // The web build's Bible is fetched only when a passage is opened.
    if (!isDesktopHost()) return
    // A failure here is met again, and shown, when the page lists and reads for itself.
    if (!listing) {
      const asked = listVersions().catch(() => null)
      void asked.then((list) => {
        if (listing === asked) listedAhead = list
      })
      listing = asked
    }
    void listing.then((list) => {
      const first = list?.find(b => !b.problem)
      const key = first ? `${first.id}|${osis}` : ''
      if (!first || readsAhead.has(key)) return
      readsAhead.clear()
      passagesIn.clear()
      const read = readPassage(first.id, osis)
      read.then((text) => {
        if (readsAhead.get(key) === read) passagesIn.set(key, text)
      }, () => readsAhead.delete(key))
      readsAhead.set(key, read)
    })
  }

  /** The list asked for ahead, once, or a new one. */
  async function versionsForPage(): Promise<BibleVersion[]> {
    const ahead = listing
    listing = null
    listedAhead = null
    return (await ahead) ?? await listVersions()
  }

  /** The list asked for ahead if it is already in (taken, as versionsForPage takes it), else null. */
  function versionsReadAhead(): BibleVersion[] | null {
    const list = listedAhead
    if (list) {
      listing = null
      listedAhead = null
      versions.value = list
    }
    return list
  }

  /** The verses read ahead of `osis` in each of `ids` if all are already in (taken), else null. */
  function passagesReadAhead(ids: string[], osis: string): PassageText[] | null {
    const keys = ids.map(id => `${id}|${osis}`)
    if (!keys.every(key => passagesIn.has(key))) return null
    const texts = keys.map(key => passagesIn.get(key)!)
    for (const key of keys) {
      passagesIn.delete(key)
      readsAhead.delete(key)
    }
    return texts
  }

  /** The verses of an OSIS reference in the Bible `version` (its id). */
  async function readPassage(version: string, osis: string): Promise<PassageText> {
    const ahead = readsAhead.get(`${version}|${osis}`)
    if (ahead) {
      readsAhead.delete(`${version}|${osis}`)
      passagesIn.delete(`${version}|${osis}`)
      return await ahead
    }
    try {
      if (isDesktopHost()) return await invoke('read_passage', { version, reference: osis })
      if (version !== WEB_BIBLE.id) throw `La Biblia «${version}» no está instalada.`
      const read = readWebPassage(await loadWebBible(), osis)
      if ('problem' in read) throw read.problem
      return read
    }
    catch (error) {
      throw failureText(error)
    }
  }

  return { versions, listVersions, readAhead, versionsForPage, versionsReadAhead, passagesReadAhead, readPassage }
}
