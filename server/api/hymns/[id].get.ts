// Only used while prerendering: gives each hymn page its record as page data.
import { readFile } from 'node:fs/promises'
import { resolve } from 'node:path'

let catalogue: { hymns: Array<{ id: number }> } | null = null

export default defineEventHandler(async (event) => {
  catalogue ??= JSON.parse(await readFile(resolve(process.cwd(), 'public/data/himnos.json'), 'utf8'))
  const id = Number(getRouterParam(event, 'id'))
  const hymn = catalogue!.hymns.find(h => h.id === id)
  if (!hymn) throw createError({ statusCode: 404, statusMessage: 'Himno no encontrado' })
  return hymn
})
