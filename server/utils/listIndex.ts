// The list's own records, built from the catalogue while prerendering.
import { readFile } from 'node:fs/promises'
import { resolve } from 'node:path'
import type { HymnCatalogue } from '~/utils/catalogue'
import { listEntry, type HymnListIndex } from '~/utils/hymnList'

let index: HymnListIndex | null = null

export async function hymnListIndex(): Promise<HymnListIndex> {
  if (!index) {
    const catalogue = JSON.parse(await readFile(resolve(process.cwd(), 'public/data/himnos.json'), 'utf8')) as HymnCatalogue
    index = { total: catalogue.hymns.length, hymns: catalogue.hymns.map(listEntry) }
  }
  return index
}
