// Text helpers shared by the generator, the timing model and the validator.
import { foldText } from '../../../app/utils/text.ts'

// Lines of a part: split at LF or CR LF, blank lines dropped.
export function partLines(content) {
  return content.split(/\r?\n/).map(l => l.trim()).filter(Boolean)
}

// Words of a part as the timing files list them: split at whitespace and line breaks.
export function partWords(content) {
  return partLines(content).flatMap(line => line.split(/\s+/).filter(Boolean))
}

// Letters of a word without accents or punctuation ('' for marks such as "(*)").
function wordLetters(word) {
  return foldText(word).replace(/[^a-zñ]/g, '')
}

// Spanish syllables, close enough for pacing: vowel groups, with strong vowels
// side by side counted apart and the silent u of que/qui/gue/gui dropped.
export function countSyllables(word) {
  let w = wordLetters(word)
  if (!w) return 0
  w = w.replace(/([qg])u([ei])/g, '$1$2').replace(/y$/, 'i')
  const groups = w.match(/[aeiouü]+/g) ?? []
  let count = 0
  for (const g of groups) {
    count += 1
    for (let i = 1; i < g.length; i++) {
      if ('aeo'.includes(g[i]) && 'aeo'.includes(g[i - 1])) count += 1
    }
  }
  return Math.max(1, count)
}

// Title as an ASCII file name part: accents removed, only letters, digits, blanks, "-", "," and ".".
export function asciiTitle(title) {
  return title
    .normalize('NFD').replace(/[\u0300-\u036f]/g, '')
    .replace(/[^A-Za-z0-9 ,.-]/g, '')
    .replace(/\s+/g, ' ')
    .replace(/^[ ,.]+|[ ,]+$/g, '')
    .trim()
}
