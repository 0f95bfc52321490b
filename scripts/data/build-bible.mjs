#!/usr/bin/env node
// The web build's Bible: the Reina-Valera 1909 as the desktop program reads it (exported by
// host/tools/export_bible.cpp from Debian's SWORD module), checked and compressed into one file
// that the passage page loads when a passage is first opened.
// Usage: node scripts/data/build-bible.mjs <exported.json> <out.json.gz>
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname } from 'node:path'
import { fileURLToPath } from 'node:url'
import { gzipSync } from 'node:zlib'
import { BOOK_NAMES } from '../../app/utils/bibleBooks.ts'
import { WEB_BIBLE } from '../../app/utils/webBibleVersion.ts'
import { loadVersification } from './lib/bible.mjs'

/**
 * What is wrong with the exported Bible: book names other than the UI's, chapters and verses
 * other than those the collection's references were checked against.
 * @param {{ version: Record<string, string>, books: { osis: string, name: string, chapters: string[][] }[] }} bible
 * @param {Record<string, number[]>} versification
 */
export function bibleProblems(bible, versification) {
  const problems = []
  const expected = Object.fromEntries(Object.entries(WEB_BIBLE).filter(([key]) => key !== 'problem'))
  if (JSON.stringify(bible.version) !== JSON.stringify(expected)) problems.push(`version ${JSON.stringify(bible.version)} is not the UI's ${JSON.stringify(expected)}`)
  const osis = bible.books.map(b => b.osis)
  if (JSON.stringify(osis) !== JSON.stringify(Object.keys(BOOK_NAMES))) problems.push(`books ${osis.join(' ')} are not the UI's 66`)
  for (const book of bible.books) {
    if (BOOK_NAMES[book.osis] !== book.name) problems.push(`${book.osis} is named "${book.name}", the UI says "${BOOK_NAMES[book.osis]}"`)
    const counts = book.chapters.map(c => c.length)
    if (JSON.stringify(counts) !== JSON.stringify(versification[book.osis])) problems.push(`${book.osis}: chapters and verses differ from data/bible/versification.json`)
  }
  return problems
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [source, out] = process.argv.slice(2)
  const text = readFileSync(source, 'utf8')
  const problems = bibleProblems(JSON.parse(text), loadVersification())
  if (problems.length) {
    console.error(`Bible not built from ${source}:`)
    for (const p of problems) console.error(`  ${p}`)
    process.exit(1)
  }
  const packed = gzipSync(text, { level: 9 })
  if (!existsSync(out) || !readFileSync(out).equals(packed)) {
    mkdirSync(dirname(out), { recursive: true })
    writeFileSync(out, packed)
  }
  console.log(`Bible: ${(Buffer.byteLength(text) / 1e6).toFixed(1)} MB → ${(packed.length / 1e6).toFixed(2)} MB in ${out}`)
}
