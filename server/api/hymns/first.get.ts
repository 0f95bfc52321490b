// Only used while prerendering: the hymn list page is built with its first page of cards and the
// collection's size, so it paints before its records have arrived.
import { PAGE_SIZE } from '~/utils/search'

export default defineEventHandler(async () => {
  const { total, hymns } = await hymnListIndex()
  return { total, hymns: hymns.slice(0, PAGE_SIZE) }
})
