// The collection's Bible references against the Reina-Valera 1909's chapters and verses, and the
// rule that moved the generated ones that pointed past a chapter's end.
import { describe, expect, it } from 'vitest'
import { fitVerses, loadVersification, referenceProblem } from '../../../scripts/data/lib/bible.mjs'

const versification = loadVersification()

describe('referenceProblem', () => {
  it.each([
    ['Juan 3:16', null],
    ['Cantar de los Cantares 5:11', null],
    ['Salmos 119:176', null],
    ['Judas 1:25', null],
    ['1 Juan 3:30', 'points past the end of 1John 3 (24 verses)'],
    ['Salmos 4:29-30', 'points past the end of Ps 4 (8 verses)'],
    ['Sofonías 4:1', 'points past the last chapter of Zeph (3)'],
    ['Juan 3:16 y más', 'is not a reference the Spanish reference parser reads whole'],
  ])('%j: %s', (reference, problem) => {
    expect(referenceProblem(reference, versification)).toBe(problem)
  })

  // The export checks this file against the module; a count here pins what it holds.
  it('knows the 66 books and 31,102 verse places of the KJV numbering', () => {
    const books = Object.values(versification)
    expect(books).toHaveLength(66)
    expect(books.flat().reduce((a, b) => a + b, 0)).toBe(31_102)
  })
})

describe('fitVerses', () => {
  it.each([
    [[3, 5, 10], [3, 5]],
    [[30, 30, 24], [6, 6]],
    [[30, 35, 25], [5, 10]],
    [[10, 16, 13], [10, 13]],
    [[25, 29, 25], [25, 25]],
    [[24, 24, 23], [1, 1]],
  ])('%j → %j', ([verse, last, count], fitted) => {
    expect(fitVerses(verse!, last!, count!)).toEqual(fitted)
  })
})
