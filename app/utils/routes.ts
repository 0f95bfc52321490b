// Addresses of the UI's own pages. Pure.

/** The list of hymns. */
export const HYMN_LIST_PATH = '/online'

/** The page of one hymn: "/online/219". */
export function hymnPath(id: number | string): string {
  return `${HYMN_LIST_PATH}/${id}`
}
