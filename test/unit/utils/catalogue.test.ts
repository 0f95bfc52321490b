import { describe, expect, it } from 'vitest'
import { parseOwnJson, verseHeading } from '../../../app/utils/catalogue'

describe('verseHeading', () => {
  it.each([
    [0, 'Coro'],
    [1, 'Estrofa 1'],
    [12, 'Estrofa 12'],
  ])('%i → %s', (number, expected) => {
    expect(verseHeading(number)).toBe(expected)
  })
})

describe('parseOwnJson', () => {
  it.each([
    ['{"total":613,"hymns":[]}', { total: 613, hymns: [] }],
    ['  [1, 2]\n', [1, 2]],
    ['Error leyendo el catálogo', 'Error leyendo el catálogo'],
    ['{"total":', '{"total":'],
    ['', ''],
  ])('%j', (text, parsed) => {
    expect(parseOwnJson(text)).toEqual(parsed)
  })

  it('keeps a "__proto__" key as plain data, never as the prototype', () => {
    const parsed = parseOwnJson('{"__proto__":{"polluted":true},"a":1}') as Record<string, unknown>
    expect(({} as Record<string, unknown>).polluted).toBeUndefined()
    expect(Object.getPrototypeOf(parsed)).toBe(Object.prototype)
    expect(Object.keys(parsed)).toEqual(['__proto__', 'a'])
  })
})
