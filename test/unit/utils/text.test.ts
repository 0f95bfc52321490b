import { describe, expect, it } from 'vitest'
import { foldText } from '../../../app/utils/text'

describe('foldText', () => {
  it.each([
    ['Señor', 'senor'],
    ['Jesús', 'jesus'],
    ['pingüino', 'pinguino'],
    ['CANTAD', 'cantad'],
    ['¡Oh, Dios!', '¡oh, dios!'],
    ['Jesu\u0301s', 'jesus'], // already decomposed
    ['ÉL', 'el'],
  ])('%s → %s', (input, expected) => {
    expect(foldText(input)).toBe(expected)
  })
})
