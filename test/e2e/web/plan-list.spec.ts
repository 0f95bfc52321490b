// Today's service plan on the hymn list: adding from the results, order, undo, storage, sharing.
import { readFileSync, writeFileSync } from 'node:fs'
import { test, type Page } from '@playwright/test'
import { expect, openList, titleOf, useFixtureCatalogue } from './search-fixtures'

test.use({ serviceWorkers: 'block' })
test.describe.configure({ timeout: 120_000 })

// Plans are kept under the key of their format; the first format's plans are still read.
const KEY = 'orvela-culto-v2'
const FIRST_KEY = 'orvela-culto-v1'
const plan = (page: Page) => page.getByRole('region', { name: 'Orden del culto' })
const planNumbers = (page: Page) => plan(page).getByRole('listitem').evaluateAll(items =>
  items.map(li => Number((li as HTMLElement).dataset.entry)))
const card = (page: Page, n: number) => page.getByTestId('results').locator('li').filter({ has: page.locator(`a[href="/online/${n}"]`) })
const stored = (page: Page) => page.evaluate(key => JSON.parse(localStorage.getItem(key) ?? 'null'), KEY)

function entry(n: number, over: Record<string, unknown> = {}) {
  return { item: { kind: 'hymn', id: String(n) }, label: String(n), title: titleOf(n), rendition: 'cantado', skip: [], repeatRefrain: false, ...over }
}
const firstFormat = (n: number, over: Record<string, unknown> = {}) =>
  ({ id: n, number: n, rendition: 'cantado', skip: [], repeatRefrain: false, ...over, title: over.title ?? titleOf(n) })
/** A plan as the program before kept it (first format, first key): it is read as it was. */
async function seed(page: Page, numbers: number[]) {
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [FIRST_KEY, JSON.stringify({ format: 'orvela-culto', version: 1, entries: numbers.map(n => firstFormat(n)) })] as const)
  await page.reload()
  await expect(plan(page).getByRole('listitem')).toHaveCount(numbers.length)
}

test('hymns added from their cards appear in order, and stay after a reload', async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
  await expect(plan(page)).toContainText('Añade los himnos de hoy')

  await card(page, 3).getByRole('button', { name: 'Añadir al culto' }).click()
  await card(page, 1).getByRole('button', { name: 'Añadir al culto' }).click()
  await expect(card(page, 3).getByRole('button', { name: 'Quitar del culto' })).toBeVisible()
  expect(await planNumbers(page)).toEqual([3, 1])
  const first = plan(page).getByRole('listitem').first()
  await expect(first.getByRole('link')).toHaveAttribute('href', '/online/3')
  await expect(first).toContainText(titleOf(3))
  await expect(first).toContainText('Cantado')

  await page.reload()
  await expect(plan(page).getByRole('listitem')).toHaveCount(2)
  expect(await planNumbers(page)).toEqual([3, 1])
  expect(await stored(page)).toEqual({ format: 'orvela-culto', version: 2, entries: [entry(3), entry(1)] })

  await card(page, 3).getByRole('button', { name: 'Quitar del culto' }).click()
  expect(await planNumbers(page)).toEqual([1])
})

test('Alt+Up and Alt+Down move the focused entry; dragging moves it too', async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
  await seed(page, [219, 6, 480, 12])

  await plan(page).getByRole('link', { name: new RegExp(`^6 ${titleOf(6)}`) }).focus()
  await page.keyboard.press('Alt+ArrowDown')
  await expect.poll(() => planNumbers(page)).toEqual([219, 480, 6, 12])
  // Focus follows the entry, so a second press keeps moving it.
  await page.keyboard.press('Alt+ArrowDown')
  await expect.poll(() => planNumbers(page)).toEqual([219, 480, 12, 6])
  await page.keyboard.press('Alt+ArrowUp')
  await page.keyboard.press('Alt+ArrowUp')
  await page.keyboard.press('Alt+ArrowUp')
  await expect.poll(() => planNumbers(page)).toEqual([6, 219, 480, 12])
  await page.keyboard.press('Alt+ArrowUp')
  await expect.poll(() => planNumbers(page)).toEqual([6, 219, 480, 12])
  // The search answers no Alt keys: the query stays empty.
  await expect(page.locator('#searchHymn')).toHaveValue('')

  const items = plan(page).getByRole('listitem')
  await items.nth(3).dragTo(items.nth(0))
  await expect.poll(() => planNumbers(page)).toEqual([12, 6, 219, 480])
  expect((await stored(page)).entries.map((e: { item: { id: string } }) => Number(e.item.id))).toEqual([12, 6, 219, 480])
})

test('"Quitar" and "Vaciar" can be undone', async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
  await seed(page, [219, 6, 480])

  await plan(page).getByRole('listitem').nth(1).getByRole('button', { name: 'Quitar' }).click()
  expect(await planNumbers(page)).toEqual([219, 480])
  await page.getByRole('button', { name: 'Deshacer' }).click()
  await expect.poll(() => planNumbers(page)).toEqual([219, 6, 480])

  await plan(page).getByRole('button', { name: 'Vaciar' }).click()
  await expect(plan(page).getByRole('listitem')).toHaveCount(0)
  expect((await stored(page)).entries).toEqual([])
  await page.getByRole('button', { name: 'Deshacer' }).last().click()
  await expect.poll(() => planNumbers(page)).toEqual([219, 6, 480])
  expect((await stored(page)).entries).toHaveLength(3)
})

test('"Quitar del culto" on a card can be undone: the hymn comes back in its place with its rendition', async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
  await seed(page, [2, 3, 1])
  await plan(page).getByRole('listitem').nth(1).getByTestId('plan-rendition').click()
  await page.getByRole('menuitemcheckbox', { name: 'Instrumental' }).click()
  await expect.poll(async () => (await stored(page)).entries[1].rendition).toBe('instrumental')

  await card(page, 3).getByRole('button', { name: 'Quitar del culto' }).click()
  expect(await planNumbers(page)).toEqual([2, 1])
  await page.getByRole('button', { name: 'Deshacer' }).click()
  await expect.poll(() => planNumbers(page)).toEqual([2, 3, 1])
  expect((await stored(page)).entries[1]).toEqual(entry(3, { rendition: 'instrumental' }))

  // Taken out and added again later: the choices it had come back with it.
  await card(page, 3).getByRole('button', { name: 'Quitar del culto' }).click()
  await card(page, 3).getByRole('button', { name: 'Añadir al culto' }).click()
  await expect.poll(() => planNumbers(page)).toEqual([2, 1, 3])
  expect((await stored(page)).entries[2]).toEqual(entry(3, { rendition: 'instrumental' }))
})

test('entries the hymnal does not hold are dropped with a notice naming them; titles are the hymnal\'s', async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [FIRST_KEY, JSON.stringify({
    format: 'orvela-culto',
    version: 1,
    entries: [firstFormat(12, { number: 1, title: 'Otro título' }), firstFormat(614, { title: 'No existe' }), firstFormat(3), firstFormat(999, { title: 'Tampoco' })],
  })] as const)
  await page.reload()
  await expect(plan(page).getByRole('alert')).toContainText('Se quitaron del orden del culto porque no están en el himnario: 614, 999.')
  await expect.poll(() => planNumbers(page)).toEqual([12, 3])
  await expect(plan(page).getByRole('listitem').first()).toContainText(titleOf(12))
  await expect(plan(page)).not.toContainText('Otro título')
  await expect.poll(async () => (await stored(page))?.entries).toEqual([entry(12), entry(3)])
})

test('a stored plan of a newer program is kept as it is, and a new one is started beside it', async ({ page }) => {
  const newer = JSON.stringify({ format: 'orvela-culto', version: 7, entries: [{ something: 'new' }] })
  await page.addInitScript(([key, v]) => {
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1')
      localStorage.setItem(key, v)
    }
  }, [FIRST_KEY, newer] as const)
  await useFixtureCatalogue(page)
  await openList(page)
  await expect(plan(page).getByRole('alert')).toContainText('es de una versión más nueva del programa y esta versión no puede leerlo')
  await card(page, 2).getByRole('button', { name: 'Añadir al culto' }).click()
  expect(await planNumbers(page)).toEqual([2])
  expect(await page.evaluate(key => localStorage.getItem(key), FIRST_KEY)).toBe(newer)
  expect(await stored(page)).toEqual({ format: 'orvela-culto', version: 2, entries: [entry(2)] })
})

test.describe('a stored plan that cannot be read', () => {
  const unreadable: [name: string, stored: string][] = [
    ['broken JSON', '{"format":"orvela-culto","version":2,"entries":[{"item":'],
    ['a wrong entry', JSON.stringify({ format: 'orvela-culto', version: 2, entries: [{ id: 'x' }] })],
  ]
  for (const [name, value] of unreadable) {
    test(`${name}: an empty plan and a notice, the page keeps working`, async ({ page }) => {
      const errors: string[] = []
      page.on('pageerror', e => errors.push(e.message))
      await page.addInitScript(([key, v]) => {
        if (!sessionStorage.getItem('seeded')) {
          sessionStorage.setItem('seeded', '1')
          localStorage.setItem(key, v)
        }
      }, [KEY, value] as const)
      await useFixtureCatalogue(page)
      await openList(page)
      await expect(plan(page).getByRole('alert')).toContainText('El orden del culto guardado no se pudo leer')
      await expect(plan(page).getByRole('listitem')).toHaveCount(0)
      expect(await stored(page)).toEqual({ format: 'orvela-culto', version: 2, entries: [] })
      await card(page, 2).getByRole('button', { name: 'Añadir al culto' }).click()
      expect(await planNumbers(page)).toEqual([2])
      expect(errors).toEqual([])
    })
  }
})

test('export, import and the printable order', async ({ page }, info) => {
  await useFixtureCatalogue(page)
  await openList(page)
  await seed(page, [12, 23])

  const download = page.waitForEvent('download')
  await plan(page).getByRole('button', { name: 'Exportar' }).click()
  const file = await (await download).path()
  const exported = JSON.parse(readFileSync(file, 'utf8'))
  expect(exported).toEqual({ format: 'orvela-culto', version: 2, entries: [entry(12), entry(23)] })

  const other = info.outputPath('otro.json')
  writeFileSync(other, JSON.stringify({ ...exported, entries: [entry(123), entry(200, { rendition: 'instrumental' })] }))
  await page.getByTestId('plan-import').setInputFiles(other)
  await expect.poll(() => planNumbers(page)).toEqual([123, 200])
  await expect(plan(page).getByRole('listitem').nth(1)).toContainText('Instrumental')

  const broken = info.outputPath('roto.json')
  writeFileSync(broken, '{"entries": 5}')
  await page.getByTestId('plan-import').setInputFiles(broken)
  await expect(page.getByText('El archivo no es un orden del culto válido.', { exact: true })).toBeVisible()
  expect(await planNumbers(page)).toEqual([123, 200])

  await plan(page).getByRole('link', { name: 'Imprimir orden' }).click()
  await expect(page).toHaveURL(/\/orden-del-culto$/)
  const rows = page.getByTestId('print-entries').getByRole('listitem')
  await expect(rows).toHaveCount(2)
  await expect(rows.nth(0)).toContainText('123')
  await expect(rows.nth(0)).toContainText('Castillo fuerte es nuestro Dios')
  await expect(rows.nth(1)).toContainText('Joya de zafiro')
  await expect(rows.nth(1)).toContainText('Como un zafiro brilla')
  // The date as written in Spanish: only its first letter in capitals.
  const date = await page.getByRole('heading', { name: 'Orden del culto' }).locator('xpath=following-sibling::p[1]').evaluate(el => (el as HTMLElement).innerText)
  expect(date).toMatch(/^[A-ZÁÉÍÓÚ][a-záéíóú]+, \d{1,2} de [a-z]+ de \d{4}$/)
  await page.emulateMedia({ media: 'print' })
  await expect(page.getByRole('button', { name: 'Imprimir' })).toBeHidden()
})
