// Keys typed anywhere on the hymn list: digits call up a hymn by number without a mouse.
// Pure: what a key does to the query; the page decides when to listen.
import { typedNumber } from './search'

export type NumberKeyEffect =
  /** The page takes the key and the query becomes `query`. */
  | { kind: 'query', query: string }
  /** The page takes the key and opens the hymn the query names. */
  | { kind: 'open' }
  /** The page takes the key and nothing changes (a fourth digit). */
  | { kind: 'ignore' }
  /** The key is not the page's: let it do what it does. */
  | { kind: 'pass' }

const DIGIT = /^[0-9]$/
const DIGITS_ONLY = /^[0-9]*$/

/**
 * A digit extends a number of up to three digits (or starts a new query), Backspace shortens
 * it, Escape clears any query and Enter opens the number unless a button or link has the focus.
 */
export function numberKeyEffect(query: string, key: string, focusOnControl = false): NumberKeyEffect {
  const digitsOnly = DIGITS_ONLY.test(query)
  const typed = typedNumber(query)
  if (DIGIT.test(key)) {
    if (digitsOnly && typed.length >= 3) return { kind: 'ignore' }
    return { kind: 'query', query: digitsOnly ? typed + key : key }
  }
  if (key === 'Backspace' && digitsOnly && typed) return { kind: 'query', query: typed.slice(0, -1) }
  if (key === 'Escape' && query) return { kind: 'query', query: '' }
  if (key === 'Enter' && typed && digitsOnly && !focusOnControl) return { kind: 'open' }
  return { kind: 'pass' }
}
