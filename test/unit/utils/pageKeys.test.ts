import { describe, expect, it } from 'vitest'
import { numberKeyEffect, type NumberKeyEffect } from '../../../app/utils/pageKeys'

describe('numberKeyEffect', () => {
  it.each<[string, string, boolean, NumberKeyEffect]>([
    ['', '1', false, { kind: 'query', query: '1' }],
    ['12', '3', false, { kind: 'query', query: '123' }],
    ['123', '4', false, { kind: 'ignore' }], // three digits at most
    ['gracia', '5', false, { kind: 'query', query: '5' }], // a digit over words starts a number
    ['12', 'Backspace', false, { kind: 'query', query: '1' }],
    ['1', 'Backspace', false, { kind: 'query', query: '' }],
    ['', 'Backspace', false, { kind: 'pass' }],
    ['gracia', 'Backspace', false, { kind: 'pass' }],
    ['gracia', 'Escape', false, { kind: 'query', query: '' }],
    ['', 'Escape', false, { kind: 'pass' }],
    ['12', 'Enter', false, { kind: 'open' }],
    ['12', 'Enter', true, { kind: 'pass' }], // a focused button or link keeps its Enter
    ['gracia', 'Enter', false, { kind: 'pass' }],
    ['', 'Enter', false, { kind: 'pass' }],
    ['12', 'a', false, { kind: 'pass' }],
  ])('%j + %s (focus on a control: %s)', (query, key, onControl, effect) => {
    expect(numberKeyEffect(query, key, onControl)).toEqual(effect)
  })
})
