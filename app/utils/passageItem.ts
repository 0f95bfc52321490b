// A Bible passage as a presentation item: its verses set a few at a time, each screen a part
// captioned with its reference and version, stepped by hand (no track). A screen holds verses
// while they fit the wall at the readable minimum; a verse too long even alone is split across
// screens at a clause. With a second version the screens hold each verse in both, one after the
// other. Pure: widths come from the caller's measure.
import { fitLines, STAGE_TYPE, type LineFitBox, type Measure } from './lineFit'
import { bookName, type PassageText, type PassageVerse } from './passage'
import type { ItemPart, ItemRef, PresentationItem } from './presentationItem'

/** Whether a screen's printed lines fit the wall at the readable minimum. */
export type ScreenFits = (lines: readonly string[]) => boolean

/** Most verses on one screen, and most characters, so that the type stays large. */
const MAX_SCREEN_VERSES = 3
const MAX_SCREEN_CHARS = 420

/** The wall sizes a screen must fit: the projector's usual two. */
export const WALL_SIZES: readonly { width: number, height: number }[] = [{ width: 1280, height: 720 }, { width: 1920, height: 1080 }]

/**
 * The box the stage gives its words on a wall of `width` × `height` px (the stage's own paddings
 * and widest measure, as LyricStage sets them).
 */
export function wallBox(width: number, height: number): LineFitBox {
  const rem = 16
  const padX = width >= 640 ? 24 : 12
  return {
    width: (Math.min(width * 0.96, 130 * rem) - 2 * padX) * STAGE_TYPE.widthMargin,
    height: height - 2 * rem,
  }
}

/** Fits for the walls in `sizes`, measured by `measure` in the stage's font. */
export function wallFits(measure: Measure, sizes = WALL_SIZES): ScreenFits {
  const T = STAGE_TYPE
  return (lines) => {
    const words = lines.map(line => line.split(' ').filter(Boolean))
    return sizes.every(({ width, height }) => {
      const minimum = height * T.minShare
      const box = wallBox(width, height)
      const extraHeight = T.blockPadding.height + T.labelHeight
      // Set at the minimum with room to spare below: the rows it takes there, against the wall's height.
      const fit = fitLines(words, measure, { width: box.width, height: Number.POSITIVE_INFINITY }, {
        preferred: minimum,
        minimum,
        lineHeight: T.row.plain,
        lineGap: 0,
        extraHeight,
        extraWidth: T.blockPadding.width,
      })
      const rows = fit.breaks.reduce((n, b) => n + b.length + 1, 0)
      return fit.size >= minimum && minimum * (rows * T.row.plain + extraHeight) <= box.height
    })
  }
}

const SUPERSCRIPT = '⁰¹²³⁴⁵⁶⁷⁸⁹'
/** "¹⁶": the verse number as the wall prints it, before its words. */
function verseMark(n: number): string {
  return String(n).split('').map(d => SUPERSCRIPT[Number(d)]).join('')
}

interface Piece {
  verse: PassageVerse
  /** The verse's line in each version. */
  lines: string[]
  /** This piece's place among a split verse's pieces: [1, 3] is the first of three. */
  of?: [number, number]
}

// A clause ends at a comma, semicolon, colon, full stop or question or exclamation mark.
const CLAUSE_END = /[,;:.?!»)]$/

/** The text split into pieces that each fit alone: at the last clause end that fits, else at a word. */
function splitText(text: string, fits: (text: string) => boolean): string[] {
  const words = text.split(' ').filter(Boolean)
  const pieces: string[] = []
  let from = 0
  while (from < words.length) {
    // The most words from `from` that fit (more words never fit better): found by halving.
    let to = from + 1
    let over = words.length + 1
    while (over - to > 1) {
      const mid = Math.floor((to + over) / 2)
      if (fits(words.slice(from, mid).join(' '))) to = mid
      else over = mid
    }
    if (to < words.length) {
      for (let k = to; k > from + 1; k--) {
        if (CLAUSE_END.test(words[k - 1]!) && k - from >= (to - from) / 2) {
          to = k
          break
        }
      }
    }
    pieces.push(words.slice(from, to).join(' '))
    from = to
  }
  return pieces
}

/** The verses of one or two versions, in order, as pieces: whole verses, or a long one split. */
function pieces(versions: readonly PassageText[], fits: ScreenFits): Piece[] {
  const [first, ...others] = versions
  if (!first) return []
  const out: Piece[] = []
  for (const verse of first.verses) {
    const texts = [verse.text, ...others.map(o => o.verses.find(v => v.book === verse.book && v.chapter === verse.chapter && v.verse === verse.verse)?.text ?? '')]
    const lines = texts.map(t => (t ? `${verseMark(verse.verse)} ${t}` : ''))
    if (fits(lines.filter(Boolean))) {
      out.push({ verse, lines })
      continue
    }
    // Each version's text split on its own; the screens then pair them piece by piece.
    const split = lines.map(line => (line ? splitText(line, t => fits([t])) : []))
    const n = Math.max(...split.map(s => s.length))
    for (let k = 0; k < n; k++) out.push({ verse, lines: split.map(s => s[k] ?? ''), of: [k + 1, n] })
  }
  return out
}

function screenLabel(group: readonly Piece[]): string {
  const first = group[0]!
  const last = group[group.length - 1]!
  const start = `${bookName(first.verse.book)} ${first.verse.chapter}:${first.verse.verse}`
  if (first === last) return first.of ? `${start} (${first.of[0]}/${first.of[1]})` : start
  if (last.verse.book !== first.verse.book) return `${start} - ${bookName(last.verse.book)} ${last.verse.chapter}:${last.verse.verse}`
  if (last.verse.chapter !== first.verse.chapter) return `${start}-${last.verse.chapter}:${last.verse.verse}`
  return `${start}-${last.verse.verse}`
}

/** One screen of a passage: its label, its printed lines, and the verses it shows ("John.3.16"). */
export interface PassageScreen {
  label: string
  lines: string[]
  verses: string[]
}

/** "John.3.16": a verse as screens name it. */
export function verseKey(verse: Pick<PassageVerse, 'book' | 'chapter' | 'verse'>): string {
  return `${verse.book}.${verse.chapter}.${verse.verse}`
}

/** The screens of a passage: groups of pieces, each group one screen. */
export function passageScreens(versions: readonly PassageText[], fits: ScreenFits): PassageScreen[] {
  const screens: Piece[][] = []
  let group: Piece[] = []
  const linesOf = (g: readonly Piece[]) => g.flatMap(p => p.lines.filter(Boolean))
  for (const piece of pieces(versions, fits)) {
    const next = [...group, piece]
    const chars = linesOf(next).reduce((n, l) => n + l.length, 0)
    const room = group.length > 0 && !group.some(p => p.of) && !piece.of
      && new Set(next.map(p => verseKey(p.verse))).size <= MAX_SCREEN_VERSES
      && chars <= MAX_SCREEN_CHARS && fits(linesOf(next))
    if (group.length > 0 && !room) {
      screens.push(group)
      group = []
    }
    group.push(piece)
  }
  if (group.length > 0) screens.push(group)
  return screens.map(g => ({ label: screenLabel(g), lines: linesOf(g), verses: [...new Set(g.map(p => verseKey(p.verse)))] }))
}

/**
 * The reference of a passage item: its OSIS reference in these versions (module ids); with none,
 * in the first Bible that can be read when it is opened.
 */
export function passageRef(osis: string, versions: readonly string[] = []): ItemRef {
  return { kind: 'passage', id: `${osis}@${versions.join('+')}` }
}

/** The passage a reference names, or null for another kind or a text that is not one. */
export function passageOfRef(ref: ItemRef | null | undefined): { osis: string, versions: string[] } | null {
  if (ref?.kind !== 'passage') return null
  const at = ref.id.lastIndexOf('@')
  if (at <= 0) return null
  return { osis: ref.id.slice(0, at), versions: ref.id.slice(at + 1).split('+').filter(Boolean) }
}

/** The address of the passage page. */
export function passagePath(osis: string, versions: readonly string[] = []): string {
  const query = new URLSearchParams({ pasaje: osis })
  if (versions[0]) query.set('version', versions[0])
  if (versions[1]) query.set('comparar', versions[1])
  return `/biblia?${query.toString()}`
}

/**
 * The item of a passage read in one version or two (`label`: how people write its reference), on
 * the screens planned for it. Its title card shows the reference, the versions as its badge.
 */
export function passageItem(ref: ItemRef, label: string, versions: readonly PassageText[], screens: readonly PassageScreen[]): PresentationItem {
  const names = versions.map(v => v.version.abbreviation).join(' · ')
  const parts: ItemPart[] = screens.map(screen => ({
    label: screen.label,
    lines: screen.lines,
    refrain: false,
    caption: `${screen.label} · ${names}`,
  }))
  return {
    ref,
    badge: names,
    title: label,
    parts,
    steps: parts.map((_, part) => ({ part, at: null })),
    cues: null,
    audio: null,
  }
}
