// Generator of the sample collection: structure first (so the totals come out exact),
// then ids, texts, titles, addresses and finally the timings of the sung order.
import { fitVerses, loadVersification, referencePlaces } from './bible.mjs'
import * as L from './lexicon.mjs'
import { createRng } from './prng.mjs'
import { asciiTitle, partWords } from './text.mjs'
import { planTimestamps } from './timing.mjs'

const SEED = 'orvela-zorvana-muestra-1'

const TARGETS = {
  hymns: 613, withRefrain: 377, refrainOnly: 55, verses: 2186, parts: 2976, steps: 3774,
  bibleReferences: 85, emptyVerses: 2, lfParts: 8, singleLineParts: 2, refrainFirst: 6, maxPartId: 3065,
}

// Hymns with a fixed shape: whole-second timestamps, 23 steps between them.
const FIXED = {
  219: { kind: 'V', parts: [1, 1, 1, 1, 1] },
  281: { kind: 'RV', parts: [1, 1, 1], refrainParts: 1, visits: 3 },
  312: { kind: 'RV', parts: [1, 1], refrainParts: 2, visits: 2 },
  331: { kind: 'V', parts: [2, 2, 2] },
}

// Hymns planted for search and follow tests.
export const PLANTED = {
  psalmTitle: 8, // title starting with "Salmo"
  acrossLineBreak: 42, // "viñedo florece" only across a line break
  graceLoveLord: 100, // "gracia", "amor", "Señor" and "cantad" in title and first part
  longestLine: 250, // a line of 68 characters
  marker: 477, // a "(*)" marker, left out of its timing file
}
export const IRREGULAR_SRT = [123, 404, 590]

const PLANTED_LINES = {
  [PLANTED.psalmTitle]: ['Salmo de la aurora canta mi voz', 'cuando despierta el día sobre el mar;', 'tu luz, Señor, me llama a caminar', 'con paso firme hacia tu hogar.'],
  [PLANTED.acrossLineBreak]: ['Despierta el campo con la luz temprana', 'y el sol dorado baña el viñedo', 'florece el canto de la tierra entera:', '¡Bendito el Dios que da la cosecha!'],
  [PLANTED.graceLoveLord]: ['¡Cantad, oh pueblos, la gracia del Señor!', 'su amor nos llama a la mesa del pan;', 'gracia y amor, Señor, nos das', 'y en tu bondad tenemos hogar.'],
  [PLANTED.longestLine]: ['Aunque la noche sea larga y fría, tu amor me sostiene hasta el alba,', 'mi alma espera la luz del día.'],
  [PLANTED.marker]: ['Mi alma canta con gratitud sincera (*)', 'y el cielo entero canta en su honor.'],
}
const PLANTED_TITLES = {
  [PLANTED.psalmTitle]: 'Salmo de la aurora',
  [PLANTED.graceLoveLord]: 'Gracia y amor, Señor',
  [PLANTED.acrossLineBreak]: 'Canto de la cosecha',
}

function adjustToTotal(rng, items, get, set, target, canInc, canDec) {
  let total = items.reduce((s, it) => s + get(it), 0)
  let guard = 0
  while (total !== target) {
    if (++guard > 1e6) throw new Error(`cannot reach total ${target} (at ${total})`)
    const it = rng.pick(items)
    if (total < target && canInc(it)) {
      set(it, get(it) + 1)
      total++
    }
    else if (total > target && canDec(it)) {
      set(it, get(it) - 1)
      total--
    }
  }
}

const stepsOf = h => h.parts.reduce((s, p) => s + p, 0) + (h.refrainParts ?? 0) * (h.visits ?? 0)

function planStructures(rng) {
  const T = TARGETS
  const numbers = Array.from({ length: T.hymns }, (_, i) => i + 1)
  const free = numbers.filter(n => !FIXED[n])
  const fixedRefrains = Object.values(FIXED).filter(f => f.kind === 'RV').length
  const kinds = rng.shuffle([
    ...Array(T.refrainOnly).fill('R'),
    ...Array(T.withRefrain - T.refrainOnly - fixedRefrains).fill('RV'),
  ])
  while (kinds.length < free.length) kinds.push('V')
  const shuffledKinds = rng.shuffle(kinds)
  const plans = new Map()
  for (const n of numbers) {
    if (FIXED[n]) plans.set(n, { number: n, fixed: true, ...structuredClone(FIXED[n]) })
  }
  free.forEach((n, i) => plans.set(n, { number: n, kind: shuffledKinds[i] }))
  const all = numbers.map(n => plans.get(n))
  const movable = all.filter(h => !h.fixed)

  // Numbered verses per hymn.
  const withVerses = movable.filter(h => h.kind !== 'R')
  for (const h of all) {
    if (h.fixed) continue
    h.verseCount = h.kind === 'R' ? 0 : rng.weighted([[1, 4], [2, 14], [3, 40], [4, 30], [5, 12]])
  }
  const fixedVerses = all.filter(h => h.fixed).reduce((s, h) => s + h.parts.length, 0)
  adjustToTotal(rng, withVerses, h => h.verseCount, (h, v) => { h.verseCount = v },
    T.verses - T.withRefrain - fixedVerses, h => h.verseCount < 5, h => h.verseCount > 1)

  // Two verses without parts, in hymns without refrain.
  const emptyHosts = rng.shuffle(withVerses.filter(h => h.kind === 'V' && h.verseCount >= 3)).slice(0, T.emptyVerses)
  emptyHosts.forEach((h) => { h.emptyVerse = 1 })

  // Parts per verse.
  for (const h of movable) {
    h.parts = Array.from({ length: h.verseCount }, (_, i) =>
      i === h.emptyVerse ? 0 : rng.weighted([[1, 68], [2, 28], [3, 3], [4, 1]]))
    if (h.kind === 'R') h.refrainParts = rng.weighted([[1, 25], [2, 50], [3, 20], [4, 5]])
    if (h.kind === 'RV') h.refrainParts = rng.weighted([[1, 86], [2, 14]])
  }
  const refrainFirst = new Set(rng.shuffle(movable.filter(h => h.kind === 'RV' && h.verseCount >= 2)).slice(0, T.refrainFirst))
  for (const h of movable) {
    if (h.kind === 'R') h.visits = 1
    if (h.kind === 'RV') {
      h.refrainFirst = refrainFirst.has(h)
      h.visits = h.parts.filter(p => p > 0).length + (h.refrainFirst ? 1 : 0)
    }
  }
  // Part slots: every part count we may move, with its bounds; steps per hymn stay within 16.
  const slots = []
  for (const h of movable) {
    h.parts.forEach((p, i) => { if (p > 0) slots.push({ h, i }) })
    if (h.refrainParts) slots.push({ h, i: -1 })
  }
  const getP = s => (s.i < 0 ? s.h.refrainParts : s.h.parts[s.i])
  const setP = (s, v) => {
    if (s.i < 0) s.h.refrainParts = v
    else s.h.parts[s.i] = v
  }
  const maxP = s => (s.i < 0 && s.h.kind === 'RV' ? 2 : 4)
  for (const h of movable) {
    while (stepsOf(h) > 16) {
      const s = rng.pick(slots.filter(x => x.h === h && getP(x) > 1))
      setP(s, getP(s) - 1)
    }
  }
  const fixedParts = all.filter(h => h.fixed).reduce((s, h) => s + h.parts.reduce((a, b) => a + b, 0) + (h.refrainParts ?? 0), 0)
  adjustToTotal(rng, slots, getP, setP, T.parts - fixedParts,
    s => getP(s) < maxP(s) && stepsOf(s.h) + (s.i < 0 ? s.h.visits : 1) <= 16, s => getP(s) > 1)

  // Refrain visits, so that the sung order has the wanted number of steps.
  const rv = movable.filter(h => h.kind === 'RV')
  const fixedSteps = all.filter(h => h.fixed).reduce((s, h) => s + stepsOf(h), 0)
  const sungVerses = h => h.parts.filter(p => p > 0).length
  adjustToTotal(rng, rv, h => stepsOf(h), (h, v) => { h.visits += v > stepsOf(h) ? 1 : -1 },
    T.steps - fixedSteps - movable.filter(h => h.kind !== 'RV').reduce((s, h) => s + stepsOf(h), 0),
    h => h.refrainParts === 1 && h.visits < sungVerses(h) + 1 + (h.refrainFirst ? 1 : 0) && stepsOf(h) < 16,
    h => h.refrainParts === 1 && h.visits > 1 + (h.refrainFirst ? 1 : 0))
  return all
}

// Sung order of a hymn as [verseIndex] where -1 is the refrain.
function sungOrder(rng, h) {
  const order = []
  if (h.kind === 'R') return Array(h.visits).fill(-1)
  const sung = h.parts.map((p, i) => (p > 0 ? i : null)).filter(i => i !== null)
  if (h.kind === 'V') return sung
  let remaining = h.visits
  if (h.refrainFirst) remaining--
  const after = new Set()
  // Always after the last verse, then after others chosen at random.
  const candidates = [sung[sung.length - 1], ...rng.shuffle(sung.slice(0, -1))]
  for (const v of candidates) {
    if (remaining <= 0) break
    after.add(v); remaining--
  }
  if (h.refrainFirst) order.push(-1)
  for (const v of sung) {
    order.push(v)
    if (after.has(v)) order.push(-1)
  }
  while (remaining-- > 0) order.push(-1) // refrain repeated at the close
  return order
}

function capitalise(line) {
  return line.replace(/^([¡¿“"]*)(\p{L})/u, (_, pre, c) => pre + c.toUpperCase())
}
function lowerFirst(line) {
  const m = /^([¡¿“"]*)(\p{L}+)/u.exec(line)
  if (!m || L.PROPER.has(m[2])) return line
  return line.replace(/^([¡¿“"]*)(\p{L})/u, (_, pre, c) => pre + c.toLowerCase())
}

function makeLine(rng, refrain) {
  if (refrain && rng.chance(0.45)) return rng.pick(L.REFRAIN_LINES)
  if (rng.chance(0.1)) return rng.pick(L.WHOLE_LINES)
  if (rng.chance(0.27)) return rng.pick(L.OPENERS)
  return `${rng.pick(L.OPENERS)} ${rng.pick(L.COMPLEMENTS)}`
}

function makePart(rng, lineCount, refrain) {
  const lines = []
  while (lines.length < lineCount) {
    const line = makeLine(rng, refrain)
    if (!lines.some(l => l.toLowerCase() === line.toLowerCase()) && line.length <= 64) lines.push(line)
  }
  let sentenceStart = true
  return lines.map((raw, i) => {
    let line = sentenceStart ? capitalise(raw) : lowerFirst(raw)
    const last = i === lines.length - 1
    if (!/[!?”]$/.test(line)) {
      if (last) line += '.'
      else if (lineCount >= 4 && i === lineCount / 2 - 1) line += rng.pick(['.', ';'])
      else line += rng.weighted([[',', 5], [';', 1], ['', 3]])
    }
    sentenceStart = /[.!?]$/.test(line)
    return line
  })
}

function makeTitle(rng, used) {
  for (;;) {
    const pattern = rng.weighted([['short', 3], ['long', 4], ['of', 40], ['call', 12], ['excl', 6], ['question', 5], ['mine', 8], ['place', 10], ['voc', 8], ['quoted', 2]])
    let t
    if (pattern === 'short') t = rng.pick(L.TITLE_SHORT)
    if (pattern === 'long') t = `${rng.pick(L.TITLE_CALLS)} ${rng.pick(L.TITLE_LONG_TAILS)}`
    if (pattern === 'of') {
      const head = rng.pick(L.TITLE_HEADS)
      const tail = rng.pick(L.TITLE_TAILS)
      if (tail.toLowerCase().endsWith(head.toLowerCase())) continue
      t = `${head} de ${tail}`
    }
    if (pattern === 'call') t = rng.pick(L.TITLE_CALLS) + rng.pick(L.TITLE_CALL_TAILS)
    if (pattern === 'excl') t = rng.pick(L.TITLE_EXCLAMATIONS)
    if (pattern === 'question') t = rng.pick(L.TITLE_QUESTIONS)
    if (pattern === 'mine') t = rng.pick(L.TITLE_MINE) + rng.pick(['', ' siempre', ' hoy', ', Señor', ' en la noche'])
    if (pattern === 'place') t = `${rng.pick(L.TITLE_PLACES)} ${rng.pick(['', 'contigo', 'te encuentro', 'de mi Dios', 'canto', 'hay paz'])}`.trim()
    if (pattern === 'voc') t = rng.pick(L.TITLE_VOCATIVES)
    if (pattern === 'quoted') t = rng.pick(L.TITLE_QUOTED)
    if (t.length >= 5 && t.length <= 41 && !used.has(t.toLowerCase())) {
      used.add(t.toLowerCase())
      return t
    }
  }
}

function fileTitle(rng, title) {
  let t = asciiTitle(title)
  const r = rng.next()
  if (r < 0.04) t = t.charAt(0) + t.slice(1).toLowerCase()
  else if (r < 0.07) t = t.replace(/^(Oh|El|La|Los|Las|Un|Una) /, '')
  return t.slice(0, 41).trim()
}

const ID_CHARS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_'
function fileId(rng) {
  let s = ''
  for (let i = 0; i < 33; i++) s += ID_CHARS[rng.int(0, ID_CHARS.length - 1)]
  return s
}

// Drawn as the collection always was (the same draws keep every other field as it is), then
// moved inside the chapter where the draw points past its end.
function bibleReference(rng, versification) {
  const [book, chapters] = rng.pick(L.BOOKS)
  const chapter = rng.int(1, chapters)
  const verse = rng.int(1, 30)
  const last = rng.chance(0.3) ? verse + rng.int(1, 6) : verse
  const [osis] = referencePlaces(`${book} ${chapter}:1`)?.[0] ?? []
  const count = versification[osis]?.[chapter - 1]
  if (!count) throw new Error(`no verses known for ${book} ${chapter}`)
  const [from, to] = fitVerses(verse, last, count)
  return to > from ? `${book} ${chapter}:${from}-${to}` : `${book} ${chapter}:${from}`
}

export function generateCollection(seed = SEED, versification = loadVersification()) {
  const rng = createRng(seed)
  const plans = planStructures(rng)
  const T = TARGETS
  const usedTitles = new Set(Object.values(PLANTED_TITLES).map(t => t.toLowerCase()))
  const withReference = new Set(rng.shuffle(plans.map(p => p.number)).slice(0, T.bibleReferences))
  const partGaps = new Set(rng.shuffle(Array.from({ length: T.parts }, (_, i) => i)).slice(0, T.maxPartId - T.parts))
  let verseId = 0
  let partId = 0
  let partIndex = 0
  let stepId = 0
  const hymns = []
  const allParts = []
  for (const plan of plans) {
    const n = plan.number
    // Verses in the order they were entered: numbered verses, with the refrain entered
    // after the first one (so ids do not always ascend with the verse number).
    const entries = plan.parts.map((p, i) => ({ number: i + 1, parts: p }))
    if (plan.kind !== 'V') {
      const at = plan.kind === 'R' ? 0 : rng.weighted([[1, 6], [0, 3], [entries.length, 1]])
      entries.splice(at, 0, { number: 0, parts: plan.refrainParts })
    }
    for (const e of entries) {
      e.id = ++verseId
      e.contents = []
      for (let k = 0; k < e.parts; k++) {
        if (partGaps.has(partIndex++)) partId++
        const lineCount = rng.weighted([[4, 45], [2, 45], [3, 5], [6, 3], [5, 2]])
        const content = { id: ++partId, lines: makePart(rng, lineCount, e.number === 0) }
        e.contents.push(content)
        allParts.push({ hymn: n, content })
      }
    }
    const verses = [...entries].sort((a, b) => a.number - b.number)
    const planted = PLANTED_LINES[n]
    if (planted) verses.find(v => v.contents.length > 0).contents[0].lines = planted
    const title = PLANTED_TITLES[n] ?? makeTitle(rng, usedTitles)
    const source = {
      id: n,
      number: n,
      title,
      mp3Url: `https://files.orvela.example/uc?export=download&id=${fileId(rng)}`,
      mp3UrlInstr: `https://files.orvela.example/uc?export=download&id=${fileId(rng)}`,
      mp3Filename: `${String(n).padStart(3, '0')} - ${fileTitle(rng, title)}.mp3`,
      hasAcapella: true,
      ...(withReference.has(n) ? { bibleReference: bibleReference(rng, versification) } : {}),
      hasSrt: true,
      verses: verses.map(v => ({ id: v.id, number: v.number, contents: v.contents })),
    }
    const order = sungOrder(rng, plan)
    const refrain = verses.find(v => v.number === 0)
    const numbered = verses.filter(v => v.number > 0)
    const steps = []
    for (const v of order) {
      const verse = v === -1 ? refrain : numbered[v]
      for (const c of verse.contents) {
        stepId += rng.chance(0.03) ? 2 : 1
        steps.push({ id: stepId, position: steps.length + 1, verseId: verse.id, verseContentId: c.id, content: c })
      }
    }
    hymns.push({ source, steps })
  }

  // Line breaks: mostly CR LF, a few LF alone, two parts of a single line.
  const eligible = rng.shuffle(allParts.filter(p => p.content.lines.length >= 2 && !PLANTED_LINES[p.hymn]))
  const lfOnly = new Set(eligible.slice(0, T.lfParts).map(p => p.content))
  const single = new Set(eligible.slice(T.lfParts, T.lfParts + T.singleLineParts).map(p => p.content))
  for (const { content } of allParts) {
    if (single.has(content)) content.lines = [content.lines[0].replace(/[,;]$/, '').replace(/([^.!?”])$/, '$1.')]
    content.content = content.lines.join(lfOnly.has(content) ? '\n' : '\r\n')
  }
  for (const { content } of allParts) delete content.lines

  // Timings of the sung order.
  for (const h of hymns) {
    const stamps = planTimestamps(h.source.number, h.steps.map(s => partWords(s.content.content)))
    h.sequence = h.steps.map((s, i) => ({ id: s.id, position: s.position, timestamp: stamps[i] / 1000, verseId: s.verseId, verseContentId: s.verseContentId }))
  }
  return hymns.map(h => ({ source: h.source, sequence: h.sequence }))
}
