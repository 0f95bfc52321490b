// Only used while prerendering: the hymn list page is built with its first page of cards and the
// collection's size, so it paints before the catalogue has arrived.
import { readFile } from 'node:fs/promises'
import { resolve } from 'node:path'
import { PAGE_SIZE } from '~/utils/search'

let first: { total: number, hymns: unknown[] } | null = null

export default defineEventHandler(async () => {
  if (!first) {
    const catalogue = JSON.parse(await readFile(resolve(process.cwd(), 'public/data/himnos.json'), 'utf8')) as { hymns: unknown[] }
    first = { total: catalogue.hymns.length, hymns: catalogue.hymns.slice(0, PAGE_SIZE) }
  }
  return first
})
