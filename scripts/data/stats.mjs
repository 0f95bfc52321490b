#!/usr/bin/env node
// Prints the shape of the catalogue and its timing files (for reviews of a new collection).
import { readFileSync } from 'node:fs'
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { readSrt } from './lib/srt.mjs'
import { partLines } from './lib/text.mjs'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
const { hymns } = JSON.parse(readFileSync(`${root}/public/data/himnos.json`, 'utf8'))
const verses = hymns.flatMap(h => h.verses)
const parts = verses.flatMap(v => v.contents)
const steps = hymns.flatMap(h => h.sequence)
const refrainHymns = hymns.filter(h => h.verses.some(v => v.number === 0))
const lines = parts.flatMap(p => partLines(p.content))
const lineCounts = {}
for (const p of parts) lineCounts[partLines(p.content).length] = (lineCounts[partLines(p.content).length] ?? 0) + 1
let cues = 0
let pauses = 0
for (const h of hymns) {
  const list = readSrt(readFileSync(`${root}/public/srt/${h.number}.srt`, 'utf8'))
  cues += list.length
  for (let i = 1; i < list.length; i++) if (list[i].startMs > list[i - 1].endMs) pauses++
}
const firsts = hymns.map(h => h.sequence[0].timestamp)
const decimals = steps.map(s => (String(s.timestamp).split('.')[1] ?? '').length)
const stats = {
  hymns: hymns.length,
  verses: verses.length,
  parts: parts.length,
  sequenceSteps: steps.length,
  hymnsWithRefrain: refrainHymns.length,
  refrainOnly: hymns.filter(h => h.verses.length === 1 && h.verses[0].number === 0).length,
  bibleReferences: hymns.filter(h => h.bibleReference).length,
  emptyVerses: verses.filter(v => v.contents.length === 0).length,
  crlfParts: parts.filter(p => p.content.includes('\r\n')).length,
  lfOnlyParts: parts.filter(p => p.content.includes('\n') && !p.content.includes('\r\n')).length,
  singleLineParts: parts.filter(p => !p.content.includes('\n')).length,
  longestLine: Math.max(...lines.map(l => [...l].length)),
  linesPerPart: lineCounts,
  refrainFirst: hymns.filter(h => h.verses.find(v => v.id === h.sequence[0].verseId)?.number === 0 && h.verses.some(v => v.number > 0)).length,
  integerTimestamps: steps.filter(s => Number.isInteger(s.timestamp)).length,
  firstTimestamp: [Math.min(...firsts), Math.max(...firsts)],
  timestampDecimals: decimals.reduce((m, d) => ({ ...m, [d]: (m[d] ?? 0) + 1 }), {}),
  maxVerseId: Math.max(...verses.map(v => v.id)),
  maxPartId: Math.max(...parts.map(p => p.id)),
  maxSteps: Math.max(...hymns.map(h => h.sequence.length)),
  maxVerses: Math.max(...hymns.map(h => h.verses.length)),
  titleLength: [Math.min(...hymns.map(h => [...h.title].length)), Math.max(...hymns.map(h => [...h.title].length))],
  longestFilename: Math.max(...hymns.map(h => h.mp3Filename.length)),
  cues,
  pausesBetweenCues: pauses,
}
console.log(JSON.stringify(stats, null, 1))
