// How a part's printed lines are set on the wall. A written line is the singers' unit: it stays
// whole, the type shrinking (down to a size still readable from the back of the room) rather
// than breaking it. A line that cannot stay whole even then is broken into the fewest rows, as
// even as can be, and never with one word alone on a row. Pure: widths come from `measure`.

/** How the stage sets its type (lyrics.css and the stage's box), shared with what plans screens. */
export const STAGE_TYPE = {
  /** The smallest type read from the back of the room: a twentieth of the stage's height. */
  minShare: 1 / 20,
  /** Canvas widths run a hair under the page's; this keeps a line that only just fits on one row. */
  widthMargin: 0.985,
  /** Heights in em, as lyrics.css sets them. */
  row: { lyrics: 1.15, plain: 1.375 },
  lineGap: 0.26,
  blockPadding: { height: 0.7, width: 0.5 },
  /** A part's label above its words, or its caption below them. */
  labelHeight: 0.62,
} as const

/** Width in px of a text set at 1 px (the caller measures in the real font). */
export type Measure = (text: string) => number

export interface LineFitBox {
  /** Room for the text, px. */
  width: number
  height: number
}

export interface LineFitOptions {
  /** The size the stage's type table gives for this part, px. */
  preferred: number
  /** The smallest size read from the back of the room, px: lines shrink to it before they break. */
  minimum: number
  /** Height of a row, in em. */
  lineHeight: number
  /** Space between two printed lines, in em. */
  lineGap: number
  /** Height above and below the rows (padding, a label), in em. */
  extraHeight: number
  /** Width beside the rows (padding), in em. */
  extraWidth: number
}

export interface LineFit {
  /** The type size, px. */
  size: number
  /** For each printed line, the index of the word that starts each of its rows after the first. */
  breaks: number[][]
}

/** Never smaller than this share of the minimum, even when a part is too tall for the stage. */
const FLOOR = 0.5
/** Each try at a smaller size is this much smaller than the last. */
const SHRINK = 0.97

interface MeasuredLine {
  words: number[]
  space: number
  whole: number
}

function measureLine(words: readonly string[], measure: Measure): MeasuredLine {
  const widths = words.map(w => measure(w))
  const space = measure(' ')
  const whole = widths.reduce((a, b) => a + b, 0) + space * Math.max(0, words.length - 1)
  return { words: widths, space, whole }
}

/** Width at 1 px of words [from, to) set on one row. */
function rowWidth(line: MeasuredLine, from: number, to: number): number {
  let w = 0
  for (let i = from; i < to; i++) w += line.words[i]!
  return w + line.space * Math.max(0, to - from - 1)
}

function evenBreaks(line: MeasuredLine, room: number, minWords: number): number[] | null {
  const n = line.words.length
  for (let rows = 2; rows * minWords <= n; rows++) {
    // best[k][j]: the narrowest widest row over the first j words set in k rows.
    const best = Array.from({ length: rows + 1 }, () => new Array<number>(n + 1).fill(Number.POSITIVE_INFINITY))
    const from = Array.from({ length: rows + 1 }, () => new Array<number>(n + 1).fill(-1))
    best[0]![0] = 0
    for (let k = 1; k <= rows; k++) {
      for (let j = k * minWords; j <= n; j++) {
        for (let i = (k - 1) * minWords; i <= j - minWords; i++) {
          const before = best[k - 1]![i]!
          const w = rowWidth(line, i, j)
          // A single word wider than the room cannot be helped; a wider row of several can.
          if (!Number.isFinite(before) || (w > room && j - i > 1)) continue
          const widest = Math.max(before, w)
          if (widest < best[k]![j]!) {
            best[k]![j] = widest
            from[k]![j] = i
          }
        }
      }
    }
    if (!Number.isFinite(best[rows]![n]!)) continue
    const starts: number[] = []
    for (let k = rows, j = n; k > 1; k--) {
      j = from[k]![j]!
      starts.unshift(j)
    }
    return starts
  }
  return null
}

/**
 * The even break of one line into the fewest rows no wider than `room` (at 1 px): first the
 * fewest rows, then the narrowest widest row. No row holds one word alone while the line has
 * words enough for that; a word wider than the room sits alone, as it must.
 */
function balancedBreaks(line: MeasuredLine, room: number): number[] {
  if (line.words.length <= 1 || line.whole <= room) return []
  return evenBreaks(line, room, 2) ?? evenBreaks(line, room, 1) ?? []
}

/**
 * The size and the breaks of a part's lines in a box. The size is the preferred one, or less so
 * that every line stays whole, down to the minimum; lines too long even there break evenly at
 * it; a part too tall for the box shrinks further (a hidden line is worse than small type).
 */
export function fitLines(lines: readonly (readonly string[])[], measure: Measure, box: LineFitBox, options: LineFitOptions): LineFit {
  const measured = lines.map(words => measureLine(words, measure))
  const roomAt = (size: number) => Math.max(0, box.width / size - options.extraWidth)
  // The largest size at which every line stays whole, but not below the minimum: a line that
  // cannot stay whole there breaks at the minimum.
  let whole = Number.POSITIVE_INFINITY
  for (const line of measured) {
    if (line.whole > 0) whole = Math.min(whole, box.width / (line.whole + options.extraWidth))
  }
  let size = Math.min(options.preferred, Math.max(options.minimum, whole))
  const floor = Math.min(size, options.minimum * FLOOR)
  const layout = (at: number) => measured.map(line => balancedBreaks(line, roomAt(at)))
  const height = (breaks: number[][], at: number) => {
    const rows = breaks.reduce((sum, b) => sum + b.length + 1, 0)
    return at * (rows * options.lineHeight + Math.max(0, lines.length - 1) * options.lineGap + options.extraHeight)
  }
  let breaks = layout(size)
  while (height(breaks, size) > box.height && size > floor) {
    size = Math.max(floor, size * SHRINK)
    breaks = layout(size)
  }
  return { size, breaks }
}

/** The rows of a line, given the starts of its rows after the first. */
export function splitAt<T>(words: readonly T[], breaks: readonly number[]): T[][] {
  const rows: T[][] = []
  let from = 0
  for (const at of [...breaks, words.length]) {
    rows.push(words.slice(from, at))
    from = at
  }
  return rows
}
