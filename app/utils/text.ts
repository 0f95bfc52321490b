// Accent- and case-insensitive text, the one form every comparison uses: the search, the sync
// tool's picker, the lyric engine and the data scripts (which import this file as it is).

const COMBINING_MARKS = /[\u0300-\u036f]/g

/** "Señor" → "senor", "Jesús" → "jesus", "CANTAD" → "cantad"; other characters stay. */
export function foldText(text: string): string {
  return text.normalize('NFD').replace(COMBINING_MARKS, '').toLowerCase()
}
