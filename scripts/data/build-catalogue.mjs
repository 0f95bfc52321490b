#!/usr/bin/env node
// data/hymns + data/sequences → public/data/himnos.json, after checking every rule.
// Usage: node scripts/data/build-catalogue.mjs [dataDir] [outFile]
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { loadSources } from './lib/catalogue.mjs'
import { loadVersification } from './lib/bible.mjs'
import { validateCatalogue } from './lib/validate.mjs'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')

/**
 * Builds the catalogue from the sources under `dataDir`; it is written to `outFile` only when it
 * passes every check, and comes back only then. Its Bible references must exist in the
 * Reina-Valera 1909 (or in `versification`).
 * @param {string} dataDir
 * @param {string} outFile
 * @param {Record<string, number[]>} [versification]
 * @returns {{ errors: string[], catalogue?: import('../../app/utils/catalogue').HymnCatalogue }}
 */
export function buildCatalogue(dataDir, outFile, versification = loadVersification()) {
  const { hymns, errors } = loadSources(dataDir)
  // Keep the previous generation time while nothing changed, so rebuilding leaves the tree clean.
  let generatedAt = new Date().toISOString()
  if (existsSync(outFile)) {
    try {
      const old = JSON.parse(readFileSync(outFile, 'utf8'))
      if (JSON.stringify(old.hymns) === JSON.stringify(hymns)) generatedAt = old.generatedAt
    }
    catch { /* rebuilt below */ }
  }
  const catalogue = { generatedAt, hymns }
  errors.push(...validateCatalogue(catalogue, { versification }))
  if (errors.length) return { errors }
  mkdirSync(dirname(outFile), { recursive: true })
  writeFileSync(outFile, JSON.stringify(catalogue))
  return { errors, catalogue }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dataDir = resolve(process.argv[2] ?? `${root}/data`)
  const outFile = resolve(process.argv[3] ?? `${root}/public/data/himnos.json`)
  const { errors, catalogue } = buildCatalogue(dataDir, outFile)
  if (errors.length) {
    console.error(`Catalogue not built: ${errors.length} problem(s)`)
    for (const e of errors.slice(0, 50)) console.error(`  ${e}`)
    if (errors.length > 50) console.error(`  ... and ${errors.length - 50} more`)
    process.exit(1)
  }
  console.log(`Catalogue: ${catalogue.hymns.length} hymns → ${outFile}`)
}
