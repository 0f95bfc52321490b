// The result list of the hymn list page: batches while scrolling, counts, empty text,
// highlighting and the lyrics preview.
import { test, type Page } from '@playwright/test'
import { expect, openList, titleOf, useFixtureCatalogue } from './search-fixtures'

test.use({ serviceWorkers: 'block' })
// Page loads take seconds when the machine is busy; these tests load several pages.
test.describe.configure({ timeout: 120_000 })

const searchInput = (page: Page) => page.locator('#searchHymn')
const cards = (page: Page) => page.getByTestId('results').locator(':scope > li')
const resultCount = (page: Page) => page.getByTestId('result-count')
const listEnd = (page: Page) => page.getByTestId('list-end')

test.beforeEach(async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
})

test('loads 20 cards at a time while scrolling, up to the end line', async ({ page }) => {
  test.slow()
  await expect(resultCount(page)).toHaveText('Encontramos 613 himnos')
  await expect(cards(page)).toHaveCount(20)
  await expect(page.getByText('Sigue bajando para ver más...')).toBeVisible()

  for (let shown = 20; shown < 613; shown = Math.min(shown + 20, 613)) {
    await listEnd(page).scrollIntoViewIfNeeded()
    await expect(cards(page)).toHaveCount(Math.min(shown + 20, 613))
  }
  await expect(listEnd(page)).toHaveText('Fin de la lista · 613 himnos')
  await expect(page.getByText('Sigue bajando para ver más...')).toHaveCount(0)
  await expect(cards(page).last().locator('a')).toHaveAttribute('href', '/online/613')
})

test('a new search starts again from its first 20', async ({ page }) => {
  await listEnd(page).scrollIntoViewIfNeeded()
  await expect(cards(page)).toHaveCount(40)
  await page.evaluate(() => window.scrollTo(0, 0))
  await searchInput(page).fill('1')
  await expect(resultCount(page)).toHaveText('Encontramos 111 himnos')
  await expect(cards(page)).toHaveCount(20)
  await expect(listEnd(page)).toHaveText('Cargando más himnos...')
})

// What moves on the page while the operator waits to press a key: an animation of anything but
// opacity or transform has the page drawn again on every frame, and keys wait behind that.
test('a typed number keeps the page still between frames: the open key pulses its glow\'s opacity, the end spinner turns only in sight', async ({ page }) => {
  await searchInput(page).fill('1')
  await expect(resultCount(page)).toHaveText('Encontramos 111 himnos')
  await expect(page.getByTestId('results')).not.toHaveClass(/opacity-50/)
  await expect(listEnd(page)).toHaveText('Cargando más himnos...')
  const running = () => page.evaluate(() => document.getAnimations()
    .filter(a => a.playState === 'running' && !(a instanceof CSSTransition))
    .map((a) => {
      const effect = a.effect as KeyframeEffect
      const box = (effect.target as Element).getBoundingClientRect()
      const animated = effect.getKeyframes().flatMap(k => Object.keys(k)).filter(p => !['offset', 'computedOffset', 'easing', 'composite'].includes(p))
      return { animated: [...new Set(animated)].sort().join(','), inSight: box.bottom > 0 && box.top < innerHeight, where: `${(effect.target as Element).tagName}${effect.pseudoElement ?? ''}` }
    }))
  const still = await running()
  expect(still).toContainEqual({ animated: 'opacity', inSight: true, where: 'BUTTON::after' })
  for (const a of still) {
    expect(['opacity', 'transform'], JSON.stringify(a)).toContain(a.animated)
    expect(a.inSight, JSON.stringify(a)).toBe(true)
  }
})

test('one result reads in the singular, the end line does not', async ({ page }) => {
  await searchInput(page).fill('zafiro')
  await expect(resultCount(page)).toHaveText('Encontramos 1 himno')
  await expect(listEnd(page)).toHaveText('Fin de la lista · 1 himnos')
  await expect(cards(page)).toHaveCount(1)
})

test('the empty message quotes the query exactly as typed', async ({ page }) => {
  await searchInput(page).fill('  nada  aquí')
  const message = page.getByTestId('no-results')
  await expect(message).toBeVisible()
  expect(await message.textContent()).toContain('No hay himnos que coincidan con "  nada  aquí". Prueba con otra palabra o con el número.')
  await expect(listEnd(page)).toHaveText('')
  await expect(resultCount(page)).toHaveText('Encontramos 0 himnos')
})

test('characters with a meaning in patterns are searched literally', async ({ page }) => {
  const errors: string[] = []
  page.on('pageerror', e => errors.push(e.message))
  for (const query of ['(', 'a.b', '[', '\\']) {
    await searchInput(page).fill(query)
    await expect(page.getByTestId('no-results')).toBeVisible()
  }
  expect(errors).toEqual([])
})

test('query words are marked in titles and lyrics, whatever their accents', async ({ page }) => {
  await searchInput(page).fill('GRACIA senor')
  await expect(resultCount(page)).toHaveText('Encontramos 1 himno')
  const card = cards(page).first()
  await expect(card.locator('h3 mark')).toHaveText(['Gracia'])
  await expect(card.locator('p mark')).toHaveText(['Gracia', 'Señor'])
})

test('the clear button empties the query', async ({ page }) => {
  await searchInput(page).fill('zafiro')
  await page.getByRole('button', { name: 'Limpiar búsqueda' }).click()
  await expect(searchInput(page)).toHaveValue('')
  await expect(page.getByRole('button', { name: 'Limpiar búsqueda' })).toHaveCount(0)
  await expect(resultCount(page)).toHaveText('Encontramos 613 himnos')
})

test('the lyrics preview shows the hymn and opens it', async ({ page }) => {
  await searchInput(page).fill('pastor')
  await page.getByRole('button', { name: `Ver letra de ${titleOf(23)}` }).click()
  const dialog = page.getByRole('dialog')
  await expect(dialog.getByRole('heading', { name: '23' })).toBeVisible()
  await expect(dialog).toContainText(titleOf(23))
  await expect(dialog).toContainText('nada me faltará')
  await expect(dialog).toContainText('Salmos 23:1')
  await dialog.getByRole('button', { name: 'Cerrar' }).last().click()
  await expect(dialog).toBeHidden()

  await searchInput(page).fill('gracia')
  await page.getByRole('button', { name: `Ver letra de ${titleOf(12)}` }).click()
  await page.getByRole('dialog').getByRole('link', { name: 'Reproducir' }).click()
  await expect(page).toHaveURL(/\/online\/12$/)
  await expect(page.getByRole('dialog')).toHaveCount(0)
})

test('the rendition menu remembers the choice', async ({ page }) => {
  await page.getByRole('button', { name: 'Modo de audio: Cantado' }).click()
  await page.getByRole('menuitemcheckbox', { name: 'Instrumental' }).click()
  await expect(page.getByRole('button', { name: 'Modo de audio: Instrumental' })).toBeVisible()
  expect(await page.evaluate(() => localStorage.getItem('orvela-modo'))).toBe('instrumental')
  await page.reload()
  await expect(page.getByRole('button', { name: 'Modo de audio: Instrumental' })).toBeVisible()
})

test.describe('on a phone', () => {
  test.use({ viewport: { width: 390, height: 844 } })

  test('no keypad; a typed number offers its hymn to open', async ({ page }) => {
    await expect(page.getByRole('complementary', { name: 'Teclado numérico' })).toBeHidden()
    await searchInput(page).fill('12')
    const quickOpen = page.getByTestId('quick-open')
    await expect(quickOpen).toContainText('Himno 12')
    await expect(quickOpen).toContainText(titleOf(12))
    await quickOpen.click()
    await expect(page).toHaveURL(/\/online\/12$/)
  })
})
