// Hymn sources (data/hymns/NNN.json) and sequence files (data/sequences/N.sequence.json)
// turned into the catalogue record, fields in the order the catalogue is written.
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'

export function hymnRecord(source, sequence) {
  const record = {
    id: source.id ?? source.number,
    number: source.number,
    title: source.title,
    mp3Url: source.mp3Url,
    mp3UrlInstr: source.mp3UrlInstr,
    mp3Filename: source.mp3Filename,
    hasAcapella: source.hasAcapella ?? true,
  }
  if (source.bibleReference) record.bibleReference = source.bibleReference
  // Missing lists become empty ones, which the validator then reports by hymn.
  record.verses = (source.verses ?? []).map(v => ({
    id: v.id,
    number: v.number,
    contents: (v.contents ?? []).map(c => ({ id: c.id, content: c.content })),
  }))
  record.sequence = sequence.map(s => ({
    id: s.id,
    position: s.position,
    timestamp: s.timestamp,
    verseId: s.verseId,
    verseContentId: s.verseContentId,
  }))
  record.hasSrt = source.hasSrt ?? true
  return record
}

// Sequence file text as the sync tool writes it: two-space indent, no final line break.
export function sequenceFileText(sequence) {
  return JSON.stringify(sequence.map(s => ({
    id: s.id, position: s.position, timestamp: s.timestamp, verseId: s.verseId, verseContentId: s.verseContentId,
  })), null, 2)
}

export function hymnSourceText(source) {
  return JSON.stringify(source, null, 2) + '\n'
}

// Reads every source; problems that stop the build come back as messages.
export function loadSources(dataDir) {
  const errors = []
  const hymnDir = join(dataDir, 'hymns')
  const files = existsSync(hymnDir) ? readdirSync(hymnDir).filter(f => f.endsWith('.json')).sort() : []
  if (files.length === 0) errors.push(`${hymnDir}: no hymn sources found`)
  const hymns = []
  for (const file of files) {
    let source
    try {
      source = JSON.parse(readFileSync(join(hymnDir, file), 'utf8'))
    }
    catch (e) {
      errors.push(`${join(hymnDir, file)}: not valid JSON (${e.message})`)
      continue
    }
    const seqPath = join(dataDir, 'sequences', `${source.number}.sequence.json`)
    let sequence = []
    if (!existsSync(seqPath)) errors.push(`hymn ${source.number}: missing ${seqPath}`)
    else {
      try {
        sequence = JSON.parse(readFileSync(seqPath, 'utf8'))
        if (!Array.isArray(sequence)) throw new Error('not an array')
      }
      catch (e) {
        errors.push(`hymn ${source.number}: ${seqPath} is not a sequence list (${e.message})`)
        sequence = []
      }
    }
    hymns.push(hymnRecord(source, sequence))
  }
  hymns.sort((a, b) => a.number - b.number)
  return { hymns, errors }
}
