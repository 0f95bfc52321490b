// The Bible references of the collection against the chapters and verses of the Reina-Valera
// 1909 (data/bible/versification.json, which the web build's Bible step checks against Debian's
// SWORD module): read with the same Spanish reference parser as the UI.
import { readFileSync } from 'node:fs'
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { bcv_parser } from 'bible-passage-reference-parser/esm/bcv_parser.js'
import * as spanish from 'bible-passage-reference-parser/esm/lang/es.js'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..')
const VERSIFICATION_FILE = `${root}/data/bible/versification.json`

/**
 * Verses of each chapter by OSIS book name.
 * @param {string} [file]
 * @returns {Record<string, number[]>}
 */
export function loadVersification(file = VERSIFICATION_FILE) {
  return JSON.parse(readFileSync(file, 'utf8')).books
}

// The numbers as written: whether they exist is checked here.
const parser = new bcv_parser(spanish).set_options({
  passage_existence_strategy: 'b', osis_compaction_strategy: 'bc', captive_end_digits_strategy: 'include',
})

/**
 * The places `reference` names, as [OSIS book, chapter, verse] (chapter or verse 0 when not
 * written), or null when the parser does not read all of it as one reference.
 * @param {string} reference
 */
export function referencePlaces(reference) {
  parser.parse(reference)
  const found = parser.osis_and_indices()
  if (found.length !== 1 || found[0].indices[0] !== 0 || found[0].indices[1] !== reference.length) return null
  return found[0].osis.split(/[,-]/).map((point) => {
    const [book, chapter, verse] = point.split('.')
    return /** @type {[string, number, number]} */ ([book, Number(chapter ?? 0), Number(verse ?? 0)])
  })
}

/**
 * Why `reference` names a place the Bible does not have, or null when every place exists.
 * @param {string} reference
 * @param {Record<string, number[]>} verses
 */
export function referenceProblem(reference, verses) {
  const places = referencePlaces(reference)
  if (!places) return 'is not a reference the Spanish reference parser reads whole'
  for (const [book, chapter, verse] of places) {
    const chapters = verses[book]
    if (!chapters) return `names ${book}, which the Reina-Valera 1909 does not have`
    if (chapter > chapters.length) return `points past the last chapter of ${book} (${chapters.length})`
    if (verse > (chapters[chapter - 1] ?? 0)) return `points past the end of ${book} ${chapter} (${chapters[chapter - 1]} verses)`
  }
  return null
}

/**
 * A verse or range of `chapter` that exists: a verse past its end comes round from its first
 * verse again (30 in a chapter of 25 is 5), a range keeps its length where it fits.
 * @param {number} verse
 * @param {number} last the range's last verse, or `verse`
 * @param {number} count the chapter's verses
 * @returns {[number, number]}
 */
export function fitVerses(verse, last, count) {
  if (verse <= count) return [verse, Math.min(last, count)]
  const start = ((verse - 1) % count) + 1
  return [start, Math.min(start + (last - verse), count)]
}
