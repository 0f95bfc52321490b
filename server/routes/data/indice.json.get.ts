// Written into the static site while prerendering: the list's records, a fraction of the catalogue's size.
export default defineEventHandler(() => hymnListIndex())
