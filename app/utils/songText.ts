// Text of song files as Windows machines write it: UTF-8 with or without a byte-order mark,
// UTF-16 with one, or Windows-1252 when the bytes are not UTF-8. Pure.

/** Null for bytes that are not text (a binary file with a song's name). */
export function decodeSongText(bytes: Uint8Array): string | null {
  let text: string
  if (bytes[0] === 0xFF && bytes[1] === 0xFE) text = new TextDecoder('utf-16le').decode(bytes)
  else if (bytes[0] === 0xFE && bytes[1] === 0xFF) text = new TextDecoder('utf-16be').decode(bytes)
  else if (bytes.includes(0)) return null
  else {
    try {
      // The decoder drops a leading byte-order mark.
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes)
    }
    catch {
      text = new TextDecoder('windows-1252').decode(bytes)
    }
  }
  return looksLikeText(text) ? text : null
}

// Controls other than tab, line ends and form feed, and the C1 block that no text file holds.
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u0008\u000B\u000E-\u001F\u007F-\u009F\uFFFD]/g

function looksLikeText(text: string): boolean {
  if (text.includes('\u0000')) return false
  const controls = text.match(CONTROL)?.length ?? 0
  return controls === 0 || controls * 100 < text.length
}

/** Lines without their ends (CR LF, LF or CR). */
export function textLines(text: string): string[] {
  return text.split(/\r\n|\r|\n/)
}
