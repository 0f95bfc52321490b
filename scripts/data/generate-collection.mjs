#!/usr/bin/env node
// Writes the sample collection: hymn sources, sequence files and word timing files,
// then builds the catalogue. Deterministic: rerunning gives the same files.
import { mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { generateCollection } from './lib/collection.mjs'
import { hymnRecord, hymnSourceText, sequenceFileText } from './lib/catalogue.mjs'
import { timingFileText } from './lib/timingFiles.mjs'
import { buildCatalogue } from './build-catalogue.mjs'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const dirs = { hymns: join(root, 'data/hymns'), sequences: join(root, 'data/sequences'), srt: join(root, 'public/srt') }
for (const dir of Object.values(dirs)) {
  mkdirSync(dir, { recursive: true })
  for (const f of readdirSync(dir)) rmSync(join(dir, f))
}
for (const { source, sequence } of generateCollection()) {
  const n = source.number
  writeFileSync(join(dirs.hymns, `${String(n).padStart(3, '0')}.json`), hymnSourceText(source))
  writeFileSync(join(dirs.sequences, `${n}.sequence.json`), sequenceFileText(sequence))
  writeFileSync(join(dirs.srt, `${n}.srt`), timingFileText(hymnRecord(source, sequence)))
}
const { errors, catalogue } = buildCatalogue(join(root, 'data'), join(root, 'public/data/himnos.json'))
if (errors.length) {
  for (const e of errors.slice(0, 50)) console.error(e)
  process.exit(1)
}
console.log(`Generated ${catalogue.hymns.length} hymns`)
