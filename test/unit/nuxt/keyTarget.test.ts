// Whose a key is, for every page that answers keys typed anywhere (the list, the hymn page, the
// plan keys, the sync tool).
import { afterEach, describe, expect, it } from 'vitest'
import { keyTarget, typingInField } from '~/utils/keyTarget'

function element(html: string): HTMLElement {
  const holder = document.createElement('div')
  holder.innerHTML = html
  document.body.appendChild(holder)
  return holder.firstElementChild as HTMLElement
}
afterEach(() => { document.body.innerHTML = '' })

describe('keyTarget', () => {
  it.each([
    ['a search field', '<input type="search">', 'text'],
    ['a plain input', '<input>', 'text'],
    ['a number field', '<input type="number">', 'text'],
    ['a text area', '<textarea></textarea>', 'text'],
    ['a select', '<select><option>1</option></select>', 'text'],
    ['an editable block', '<div contenteditable="true"></div>', 'text'],
    ['a search box role', '<div role="searchbox"></div>', 'text'],
    ['a range input', '<input type="range">', 'slider'],
    ['a slider role', '<div role="slider"></div>', 'slider'],
    ['a checkbox', '<input type="checkbox">', 'other'],
    ['a button', '<button>Ir</button>', 'other'],
    ['a link', '<a href="/online">Himnos</a>', 'other'],
  ])('%s is %s', (_name, html, expected) => {
    const el = element(html)
    expect(keyTarget(el)).toBe(expected)
    expect(typingInField(el)).toBe(expected === 'text')
  })

  it('takes a key sent to the window or the document as the page\'s', () => {
    expect(keyTarget(window)).toBe('other')
    expect(keyTarget(document)).toBe('other')
    expect(keyTarget(null)).toBe('other')
  })
})
