import { describe, expect, it } from 'vitest'
import { verseHeading } from '../../../app/utils/catalogue'

describe('verseHeading', () => {
  it.each([
    [0, 'Coro'],
    [1, 'Estrofa 1'],
    [12, 'Estrofa 12'],
  ])('%i → %s', (number, expected) => {
    expect(verseHeading(number)).toBe(expected)
  })
})
