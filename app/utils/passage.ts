// A Bible passage as both builds give it: the desktop host reads it from SWORD, the web build
// from the Reina-Valera 1909 converted at build time. Pure types and helpers, no Vue.

/** A Bible as the host lists it; `problem` says why it cannot be read (locked, damaged...). */
export interface BibleVersion {
  /** SWORD's module name, what a read takes ("spaRV1909eb"). */
  id: string
  abbreviation: string
  name: string
  language: string
  problem: string | null
}

interface PassageVerse {
  /** OSIS book name ("John"). */
  book: string
  chapter: number
  verse: number
  text: string
}

export interface PassageText {
  version: BibleVersion
  verses: PassageVerse[]
}
