// The song editor on the laptops churches have: on a 1280×720 monitor and on a 1366×768 one with
// a panel, every field and "Guardar" are in the window without scrolling anything; a long text
// scrolls inside "Letra" while "Guardar" stays where it was.
import { describe, test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg } from './driver.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-song-editor-fit'
const SCREENS = [
  { operator: '1280x720', panel: 0 },
  { operator: '1366x768', panel: 32 },
]

// Nine parts, a chorus among them, sung with the chorus after each verse.
const LONG_LYRICS = Array.from({ length: 9 }, (_, p) => `${p === 1 ? 'Coro\n' : ''}Primera línea de la parte ${p + 1}\nsegunda línea\ntercera línea\ncuarta línea`).join('\n\n')

/**
 * In the page: the editor's controls by name, where they are, and what inside the dialog has more to
 * scroll to; false while the dialog still moves (its opening animation, a new row of parts).
 */
const settledEditorLayout = async () => {
  const measure = () => {
    const form = document.querySelector('form[aria-label="Editor del canto"]')
    const byText = text => [...form.querySelectorAll('button')].find(b => b.textContent.trim() === text)
    const controls = {
      'Título': form.querySelector('input[name=titulo]'),
      'Autor': form.querySelector('input[name=autor]'),
      'Derechos': form.querySelector('input[name=derechos]'),
      'Letra': form.querySelector('textarea[name=letra]'),
      'Añadir parte': form.querySelector('[aria-label="Añadir parte al orden"]'),
      'Añadir grabación': byText('Añadir grabación'),
      'Importar marcas': byText('Importar marcas'),
      'Cancelar': byText('Cancelar'),
      'Guardar': byText('Guardar'),
    }
    const boxes = Object.fromEntries(Object.entries(controls).map(([name, el]) => {
      const r = el?.getBoundingClientRect()
      return [name, r ? { top: r.top, bottom: r.bottom, left: r.left, right: r.right } : null]
    }))
    const scrolling = [...document.querySelectorAll('[role=dialog], [role=dialog] *')]
      .filter(el => el.tagName !== 'TEXTAREA' && el.scrollHeight > el.clientHeight + 1 && ['auto', 'scroll'].includes(getComputedStyle(el).overflowY))
      .map(el => `${el.tagName.toLowerCase()}${el.dataset.testid ? `[${el.dataset.testid}]` : ''}`)
    return { boxes, scrolling, view: { width: innerWidth, height: innerHeight } }
  }
  const first = measure()
  await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))
  const second = measure()
  return JSON.stringify(first.boxes) === JSON.stringify(second.boxes) && second
}

for (const screen of SCREENS) {
  describe(`the song editor on a ${screen.operator} monitor with a ${screen.panel} px panel`, () => {
    let app
    const shots = join(SHOTS, screen.operator)
    const [width, height] = screen.operator.split('x').map(Number)

    before(async () => {
      mkdirSync(shots, { recursive: true })
      app = await new Desktop({ xdg: makeXdg(), twoScreens: screen }).start()
      await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#__nuxt')?.__vue_app__, { timeout: 60_000 })
    })
    after(async () => {
      await app?.stop()
      app?.cleanup()
    })

    async function clickText(label) {
      const found = await app.sessionRequest('POST', '/element', { using: 'xpath', value: `//*[self::button or self::a][normalize-space(.)='${label}']` })
      await app.sessionRequest('POST', `/element/${Object.values(found)[0]}/click`, {})
    }
    async function shot(name) {
      await app.screenshot(join(shots, `${name}.png`))
      execFileSync('mogrify', ['-crop', `${width}x${height}+0+0`, '+repage', join(shots, `${name}.png`)])
    }
    /** Every control whole inside the window's page, and nothing to scroll but the lyrics. */
    async function assertFits(name) {
      const layout = await app.waitFor(settledEditorLayout)
      const { boxes, scrolling, view } = layout
      for (const [label, b] of Object.entries(boxes)) {
        assert.ok(b && b.top >= 0 && b.left >= 0 && b.bottom <= view.height && b.right <= view.width, `${name}: ${label} ${JSON.stringify(b)} is not inside the ${view.width}×${view.height} page`)
      }
      assert.deepEqual(scrolling, [], `${name}: scrolls`)
      return boxes
    }

    test('a new song: every field and "Guardar" in view, nothing to scroll', async () => {
      await clickText('Cantos propios')
      await app.waitFor(() => location.pathname === '/cantos' && !!document.querySelector('[aria-label="Filtrar cantos"]'))
      await clickText('Nuevo canto')
      await app.waitFor(() => !!document.querySelector('form[aria-label="Editor del canto"]'))
      await assertFits('nuevo')
      await shot('nuevo')
    })

    test('a long text scrolls inside "Letra"; "Guardar" stays in view and keeps the song', async () => {
      const before = await assertFits('nuevo')
      await app.run((text) => {
        document.querySelector('input[name=titulo]').value = 'Canto largo'
        document.querySelector('input[name=titulo]').dispatchEvent(new Event('input', { bubbles: true }))
        const lyrics = document.querySelector('textarea[name=letra]')
        lyrics.value = text
        lyrics.dispatchEvent(new Event('input', { bubbles: true }))
      }, LONG_LYRICS)
      await clickText('Coro tras cada estrofa')
      await app.waitFor(() => document.querySelectorAll('ol[aria-label="Orden en que se canta"] li').length === 16)
      const after = await assertFits('largo')
      assert.deepEqual(after['Guardar'], before['Guardar'])
      const lyrics = await app.run(() => {
        const t = document.querySelector('textarea[name=letra]')
        return t.scrollHeight > t.clientHeight
      })
      assert.equal(lyrics.v, true, 'the long text scrolls inside "Letra"')
      await shot('largo')
      await clickText('Guardar')
      await app.waitFor(() => !document.querySelector('form[aria-label="Editor del canto"]')
        && [...document.querySelectorAll('[aria-label="Cantos propios"] li')].some(li => li.textContent.includes('Canto largo')))
    })
  })
}
