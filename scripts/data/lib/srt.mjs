// Word timing files: writing with CR LF as stored in the collection, and reading by the
// rules every reader follows (lenient with BOM, LF, extra text lines, blank lines).

export function formatSrtTime(ms) {
  const t = Math.round(ms)
  const h = Math.floor(t / 3600000)
  const m = Math.floor((t % 3600000) / 60000)
  const s = Math.floor((t % 60000) / 1000)
  const pad = (n, w) => String(n).padStart(w, '0')
  return `${pad(h, 2)}:${pad(m, 2)}:${pad(s, 2)},${pad(t % 1000, 3)}`
}

export function parseSrtTime(text) {
  const m = /^(\d+):(\d{2}):(\d{2}),(\d{3})$/.exec(text.trim())
  if (!m) return Number.NaN
  return ((+m[1] * 60 + +m[2]) * 60 + +m[3]) * 1000 + +m[4]
}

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
  return cues.map(c => ({ ...c, startMs: parseSrtTime(c.start), endMs: parseSrtTime(c.end) }))
}
