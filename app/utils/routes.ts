// Addresses of the UI's own pages. Pure.

/** The list of hymns. */
export const HYMN_LIST_PATH = '/online'

/** The Bible page opened at a reference as people write it: "/biblia?cita=Juan%203%3A16". */
export function citePath(reference: string): string {
  return `/biblia?cita=${encodeURIComponent(reference)}`
}

/** The page of one hymn: "/online/219". */
export function hymnPath(id: number | string): string {
  return `${HYMN_LIST_PATH}/${id}`
}
