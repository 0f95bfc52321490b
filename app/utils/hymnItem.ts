// A hymn of the catalogue as a presentation item: each verse part is a part ("Estrofa 1",
// "Coro"), the timed sequence gives the steps, the track is the hymn's. Pure.
import { verseHeading, type Hymn, type SequenceEntry, type Verse, type WordCue } from './catalogue'
import { printedLines, type ItemPart, type ItemRef, type ItemStep, type PresentationItem } from './presentationItem'

type SequenceRecord = Pick<Hymn, 'verses' | 'sequence'>
export type HymnRecord = Pick<Hymn, 'id' | 'number' | 'title'> & SequenceRecord
  & Partial<Pick<Hymn, 'mp3Filename' | 'hasAcapella'>>

export function hymnRef(id: number): ItemRef {
  return { kind: 'hymn', id: String(id) }
}

/** The hymn number a reference names, or null for another kind or a text that is not one. */
export function hymnIdOf(ref: ItemRef | null | undefined): number | null {
  if (ref?.kind !== 'hymn' || !/^[1-9]\d*$/.test(ref.id)) return null
  return Number(ref.id)
}

interface HymnStage {
  parts: ItemPart[]
  steps: ItemStep[]
}

// Built once per record: the stage asks on every frame, the record stays the same object.
const stages = new WeakMap<SequenceRecord, HymnStage>()

/**
 * The parts and steps of a hymn record. A step whose verse the record does not hold shows no
 * words (the service plan's left-out verses point at none); a verse without the part the step
 * names shows an empty block.
 */
export function hymnStage(record: SequenceRecord): HymnStage {
  const cached = stages.get(record)
  if (cached) return cached
  const parts: ItemPart[] = []
  const partOf = new Map<string, number>()
  const addPart = (key: string, verse: Verse, text: string) => {
    partOf.set(key, parts.length)
    parts.push({
      label: verseHeading(verse.number),
      lines: printedLines(text),
      refrain: verse.number === 0,
      ...(verse.number > 0 ? { verse: verse.number } : {}),
    })
    return parts.length - 1
  }
  for (const verse of record.verses ?? []) {
    for (const content of verse.contents ?? []) addPart(`${verse.id}:${content.id}`, verse, content.content)
  }
  const partFor = (entry: SequenceEntry): number => {
    const known = partOf.get(`${entry.verseId}:${entry.verseContentId}`)
    if (known !== undefined) return known
    const verse = record.verses?.find(v => v.id === entry.verseId)
    if (!verse) return -1
    return partOf.get(`${verse.id}:?`) ?? addPart(`${verse.id}:?`, verse, '')
  }
  const steps = (Array.isArray(record.sequence) ? record.sequence : []).map(entry => ({ part: partFor(entry), at: entry.timestamp }))
  const stage = { parts, steps }
  stages.set(record, stage)
  return stage
}

/** The item of a hymn record; `cues` are its word timings, when they have been read. */
export function hymnItem(hymn: HymnRecord, cues: readonly WordCue[] | null = null): PresentationItem {
  return {
    ref: hymnRef(hymn.id),
    badge: String(hymn.number),
    title: hymn.title,
    ...hymnStage(hymn),
    cues,
    audio: hymn.mp3Filename === undefined
      ? null
      : { source: 'hymn-track', hymnId: hymn.id, number: hymn.number, mp3Filename: hymn.mp3Filename, hasAcapella: !!hymn.hasAcapella },
  }
}
