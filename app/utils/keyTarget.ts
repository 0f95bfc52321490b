// Whose a key is: a field the user is typing in keeps its keys, a slider its arrows, an open menu
// or dialog the whole keyboard. Every page that answers keys typed anywhere asks here first.

/** What a key was typed into. */
export type KeyTarget = 'text' | 'slider' | 'other'

const NOT_TYPED_INTO = ['button', 'checkbox', 'radio', 'submit', 'reset', 'color', 'file', 'image']
const TEXT_ROLES = ['textbox', 'searchbox', 'combobox', 'spinbutton']

export function keyTarget(target: EventTarget | null): KeyTarget {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return 'other'
  if (target.isContentEditable || target instanceof HTMLTextAreaElement || target instanceof HTMLSelectElement) return 'text'
  if (target instanceof HTMLInputElement) {
    if (target.type === 'range') return 'slider'
    return NOT_TYPED_INTO.includes(target.type) ? 'other' : 'text'
  }
  const role = target.getAttribute('role')
  if (role === 'slider') return 'slider'
  return role !== null && TEXT_ROLES.includes(role) ? 'text' : 'other'
}

/** The user is typing in a field: the key is the field's, not the page's. */
export function typingInField(target: EventTarget | null): boolean {
  return keyTarget(target) === 'text'
}

/** A menu, popover or dialog open on the page owns the keyboard (Esc closes it, not the page). */
export function overlayOpen(): boolean {
  return document.querySelector('[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]') !== null
}
