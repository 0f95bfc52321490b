// A passage by its item reference, read for the console (its preview and its live player): the
// versions it names, or the first Bible that can be read when it names none. Null while reading,
// and when it cannot be read (the console's preview then shows nothing to project).
import { shallowRef, watch } from 'vue'
import { parseOsis, passageLabel, type PassageText } from '~/utils/passage'
import { passageOfRef } from '~/utils/passageItem'
import type { ItemRef } from '~/utils/presentationItem'
import { useBible } from './useBible'

export interface PassageRecord {
  kind: 'passage'
  ref: ItemRef
  osis: string
  /** How people write it: "Juan 3:16-18". */
  label: string
  passages: PassageText[]
}

export function usePassageRecord(source: () => ItemRef | null) {
  const bible = useBible()
  const record = shallowRef<PassageRecord | null>(null)
  let reading = 0
  watch(() => (source()?.kind === 'passage' ? source()!.id : ''), async () => {
    const run = ++reading
    record.value = null
    const ref = source()
    const asked = passageOfRef(ref)
    const parts = asked ? parseOsis(asked.osis) : null
    if (!ref || !asked || !parts) return
    try {
      let ids = asked.versions
      if (ids.length === 0) {
        const first = (bible.versions.value ?? await bible.listVersions()).find(b => !b.problem)
        ids = first ? [first.id] : []
      }
      const passages = await Promise.all(ids.map(id => bible.readPassage(id, asked.osis)))
      // A plain reference: the console's is reactive state, and the wall's messages are cloned.
      const plain = { kind: ref.kind, id: ref.id }
      if (run === reading && passages.length > 0) record.value = { kind: 'passage', ref: plain, osis: asked.osis, label: passageLabel(parts), passages }
    }
    catch (error) {
      console.warn('[usePassageRecord]', error)
    }
  }, { immediate: true })
  return record
}
