// Checks a hymn catalogue against the rules the UI relies on. Returns one message per
// fault, each naming the hymn, so a church editing its own texts knows where to look.
import { referenceProblem } from './bible.mjs'
import { partLines, partWords } from './text.mjs'

const URL_FORM = /^https:\/\/[a-z0-9.-]+\.[a-z]+\/uc\?export=download&id=[A-Za-z0-9_-]{33}$/
const FILENAME_FORM = /^(\d{3}) - [A-Za-z0-9 ,.-]+\.mp3$/
const REFERENCE_FORM = /^(?:\d )?\p{Lu}[\p{L} ]*? \d+:\d+(?:-\d+)?$/u
const GENERATED_AT_FORM = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/
const HYMN_KEYS = ['id', 'number', 'title', 'mp3Url', 'mp3UrlInstr', 'mp3Filename', 'hasAcapella', 'bibleReference', 'verses', 'sequence', 'hasSrt']

const isInt = v => Number.isInteger(v)

/**
 * @param {unknown} catalogue
 * @param {{ versification?: Record<string, number[]> }} [bible] the Bible references must name
 *   places these chapters and verses have (the build always passes the Reina-Valera 1909's)
 */
export function validateCatalogue(catalogue, bible = {}) {
  const errors = []
  if (!catalogue || typeof catalogue !== 'object') return ['catalogue: not a JSON object']
  if (typeof catalogue.generatedAt !== 'string' || !GENERATED_AT_FORM.test(catalogue.generatedAt)) {
    errors.push('catalogue: generatedAt must read YYYY-MM-DDTHH:MM:SS.sssZ')
  }
  if (!Array.isArray(catalogue.hymns) || catalogue.hymns.length === 0) {
    errors.push('catalogue: hymns must be a non-empty array')
    return errors
  }
  const ids = { hymn: new Map(), verse: new Map(), part: new Map(), step: new Map() }
  const claim = (kind, id, owner, label) => {
    const first = ids[kind].get(id)
    if (first !== undefined) errors.push(`${owner}: ${label} id ${id} is already used by ${first}`)
    else ids[kind].set(id, owner)
  }
  let previousId = -Infinity
  catalogue.hymns.forEach((hymn, index) => {
    const name = `hymn ${hymn?.number ?? `#${index + 1}`}`
    const fault = text => errors.push(`${name}: ${text}`)
    if (!isInt(hymn.id)) fault('id must be an integer')
    else {
      claim('hymn', hymn.id, name, 'hymn')
      if (hymn.id <= previousId) fault(`hymns must be ordered by ascending id (${hymn.id} after ${previousId})`)
      previousId = hymn.id
    }
    if (!isInt(hymn.number)) fault('number must be an integer')
    else if (hymn.number !== index + 1) fault(`numbers must run 1, 2, 3 ... without gaps (expected ${index + 1})`)
    const unknown = Object.keys(hymn).filter(k => !HYMN_KEYS.includes(k))
    if (unknown.length) fault(`unknown fields ${unknown.join(', ')}`)
    checkTexts(hymn, fault, bible.versification)
    checkVerses(hymn, name, fault, claim)
    checkSequence(hymn, name, fault, claim)
  })
  return errors
}

function checkTexts(hymn, fault, versification) {
  const title = hymn.title
  if (typeof title !== 'string' || !title.trim()) fault('title is empty')
  else {
    if (title !== title.trim()) fault('title has leading or trailing blanks')
    if ([...title].length < 5 || [...title].length > 41) fault(`title must hold 5 to 41 characters ("${title}")`)
  }
  for (const key of ['mp3Url', 'mp3UrlInstr']) {
    if (typeof hymn[key] !== 'string' || !URL_FORM.test(hymn[key])) fault(`${key} is not a download address of the expected form`)
  }
  if (hymn.mp3Url === hymn.mp3UrlInstr) fault('mp3Url and mp3UrlInstr must differ')
  const file = typeof hymn.mp3Filename === 'string' ? FILENAME_FORM.exec(hymn.mp3Filename) : null
  if (!file) fault(`mp3Filename must read "NNN - Title.mp3" in plain ASCII (${JSON.stringify(hymn.mp3Filename)})`)
  else if (Number(file[1]) !== hymn.number) fault(`mp3Filename starts with ${file[1]}, not the hymn number`)
  for (const key of ['hasAcapella', 'hasSrt']) {
    if (typeof hymn[key] !== 'boolean') fault(`${key} must be true or false`)
  }
  const ref = hymn.bibleReference
  if (ref !== undefined && ref !== null && ref !== '' && !(typeof ref === 'string' && REFERENCE_FORM.test(ref))) {
    fault(`bibleReference must read "Book chapter:verse" ("${ref}")`)
  }
  else if (ref && versification) {
    const problem = referenceProblem(ref, versification)
    if (problem) fault(`bibleReference "${ref}" ${problem}`)
  }
}

function checkVerses(hymn, name, fault, claim) {
  if (!Array.isArray(hymn.verses) || hymn.verses.length < 1 || hymn.verses.length > 6) {
    fault('must have 1 to 6 verses')
    return
  }
  const numbers = hymn.verses.map(v => v.number)
  const expected = numbers[0] === 0 ? numbers.map((_, i) => i) : numbers.map((_, i) => i + 1)
  if (numbers.some((n, i) => n !== expected[i])) {
    fault(`verse numbers must be 0 (refrain) then 1, 2, 3 ... in order (found ${numbers.join(', ')})`)
  }
  for (const verse of hymn.verses) {
    const label = verse.number === 0 ? 'refrain' : `verse ${verse.number}`
    if (!isInt(verse.id)) fault(`${label}: id must be an integer`)
    else claim('verse', verse.id, name, 'verse')
    if (!Array.isArray(verse.contents) || verse.contents.length > 4) {
      fault(`${label}: must have 0 to 4 parts`)
      continue
    }
    let previous = -Infinity
    verse.contents.forEach((part, i) => {
      if (!isInt(part.id)) fault(`${label}, part ${i + 1}: id must be an integer`)
      else {
        claim('part', part.id, name, 'part')
        if (part.id <= previous) fault(`${label}: part ids must ascend (${part.id} after ${previous})`)
        previous = part.id
      }
      if (typeof part.content !== 'string') {
        fault(`${label}, part ${i + 1}: content must be text`)
        return
      }
      const lines = partLines(part.content)
      if (lines.length < 1 || lines.length > 6) fault(`${label}, part ${i + 1}: must hold 1 to 6 lines (has ${lines.length})`)
      // A word of digits only would start a new cue in the word timing file.
      const digits = partWords(part.content).find(w => /^[0-9]+$/.test(w))
      if (digits) fault(`${label}, part ${i + 1}: the word "${digits}" is made of digits only`)
    })
  }
}

function checkSequence(hymn, name, fault, claim) {
  const sequence = hymn.sequence
  if (!Array.isArray(sequence) || sequence.length < 1 || sequence.length > 16) {
    fault('sequence must have 1 to 16 steps')
    return
  }
  let previousTime = 0
  let visit = null // { verse, next } while a verse is being walked
  const visits = new Map()
  sequence.forEach((step, i) => {
    const at = `sequence step ${i + 1}`
    if (step.position !== i + 1) fault(`${at}: position is ${step.position}, expected ${i + 1}`)
    if (!isInt(step.id) || step.id < 1) fault(`${at}: id must be a positive integer`)
    else {
      claim('step', step.id, name, 'sequence')
      if (step.id < step.position) fault(`${at}: id ${step.id} is smaller than its position`)
    }
    if (typeof step.timestamp !== 'number' || !Number.isFinite(step.timestamp) || step.timestamp <= 0) {
      fault(`${at}: timestamp must be a positive number of seconds`)
    }
    else {
      if (step.timestamp <= previousTime) fault(`${at}: timestamp ${step.timestamp} does not increase (previous ${previousTime})`)
      previousTime = step.timestamp
    }
    const verse = hymn.verses.find(v => v.id === step.verseId)
    if (!verse) {
      fault(`${at}: verse ${step.verseId} is not a verse of this hymn`)
      visit = null
      return
    }
    const partIndex = verse.contents.findIndex(c => c.id === step.verseContentId)
    if (partIndex < 0) {
      fault(`${at}: part ${step.verseContentId} is not a part of verse ${verse.id}`)
      visit = null
      return
    }
    if (visit && visit.verse === verse && visit.next === partIndex) {
      visit.next += 1
    }
    else if (partIndex === 0) {
      if (visit && visit.next < visit.verse.contents.length) fault(`${at}: the visit of verse ${visit.verse.id} stops before its last part`)
      visit = { verse, next: 1 }
      visits.set(verse, (visits.get(verse) ?? 0) + 1)
    }
    else {
      fault(`${at}: part ${step.verseContentId} is sung out of order within verse ${verse.id}`)
      visit = null
    }
    if (visit && visit.next === verse.contents.length) visit = null
  })
  if (visit) fault(`sequence: the visit of verse ${visit.verse.id} stops before its last part`)
  for (const verse of hymn.verses) {
    const count = visits.get(verse) ?? 0
    if (verse.contents.length === 0) continue
    const label = verse.number === 0 ? 'refrain' : `verse ${verse.number}`
    if (count === 0) fault(`${label} (id ${verse.id}) is never sung`)
    else if (verse.number !== 0 && count > 1) fault(`${label} (id ${verse.id}) is sung ${count} times`)
  }
}
