// The Bible reference of what the user types, read by the Spanish reference parser, which is
// fetched the first time a query could be one (a letter and a digit): the list page does not
// carry it until then.
import { shallowRef, watch, type Ref } from 'vue'
import type { ReferenceReading } from '~/utils/bibleReference'

type Reader = typeof import('~/utils/bibleReference')
let reader: Promise<Reader> | null = null

/** Whether `text` could be a reference at all: a letter and a digit, and not too long. */
export function mayBeReference(text: string): boolean {
  const t = text.trim()
  return t.length > 0 && t.length <= 120 && /\p{L}/u.test(t) && /\d/.test(t)
}

/** `text` read as a reference (the parser fetched if need be), or null. */
export async function readReferenceNow(text: string): Promise<ReferenceReading | null> {
  if (!mayBeReference(text)) return null
  reader ??= import('~/utils/bibleReference')
  return (await reader).readReference(text)
}

/** The reading of `query` as it changes; null while it is none (or the parser is on its way). */
export function useReferenceReader(query: Ref<string>) {
  const reading = shallowRef<ReferenceReading | null>(null)
  watch(query, async (text) => {
    if (!mayBeReference(text)) {
      reading.value = null
      return
    }
    const read = await readReferenceNow(text).catch((error: unknown) => {
      console.warn('[useReferenceReader]', error)
      return null
    })
    if (query.value === text) reading.value = read
  }, { immediate: true })
  return reading
}
