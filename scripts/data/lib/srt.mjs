// Word timing files: writing with CR LF as stored in the collection, and reading by the
// rules every reader follows (lenient with BOM, LF, extra text lines, blank lines).

import { formatSrtTime, parseSrtTime } from '../../../app/utils/srt.ts'

// The collection's files are written in one exact form; any other time line reads as NaN here,
// so that the checks find it, while the app itself reads such lines leniently.
const EXACT_TIME = /^\d+:\d{2}:\d{2},\d{3}$/
const exactTime = text => (EXACT_TIME.test(text.trim()) ? parseSrtTime(text.trim()) : Number.NaN)

// cues: [{ startMs, endMs, lines: [text, ...] }]
export function writeSrt(cues, { bom = false, trailingBlank = false } = {}) {
  const body = cues.map((c, i) =>
    [String(i + 1), `${formatSrtTime(c.startMs)} --> ${formatSrtTime(c.endMs)}`, ...c.lines].join('\r\n'),
  ).join('\r\n\r\n')
  return (bom ? '\uFEFF' : '') + body + '\r\n' + (trailingBlank ? '\r\n' : '')
}

export function readSrt(text) {
  const cues = []
  let cue = null
  const close = () => {
    if (cue) cues.push(cue)
    cue = null
  }
  for (const raw of text.split('\n')) {
    const line = raw.replace(/\r$/, '').trim().replace(/^\uFEFF/, '').trim()
    if (!line) continue
    if (/^[0-9]+$/.test(line)) {
      close()
      cue = { index: Number(line), start: '', end: '', text: '' }
    }
    else if (line.includes('-->')) {
      if (!cue) cue = { index: 0, start: '', end: '', text: '' }
      const at = line.indexOf('-->')
      cue.start = line.slice(0, at).trim()
      cue.end = line.slice(at + 3).trim()
    }
    else {
      if (!cue) cue = { index: 0, start: '', end: '', text: '' }
      cue.text = line
    }
  }
  close()
  return cues.map(c => ({ ...c, startMs: exactTime(c.start), endMs: exactTime(c.end) }))
}
