// Calling up hymns from the keyboard on the list page, with no field focused.
import { test, type Page } from '@playwright/test'
import { expect, openList, titleOf, useFixtureCatalogue } from './search-fixtures'

test.use({ serviceWorkers: 'block' })
// Page loads take seconds when the machine is busy; these tests load several pages.
test.describe.configure({ timeout: 120_000 })

const searchInput = (page: Page) => page.locator('#searchHymn')
const keypad = (page: Page) => page.getByRole('region', { name: 'Número del himno' })
const keypadStatus = (page: Page) => page.getByTestId('keypad-status')
const resultCount = (page: Page) => page.getByTestId('result-count')
const firstCard = (page: Page) => page.getByTestId('results').locator('a').first()

// The error flash lasts 700 ms, shorter than a poll may take on a busy machine: count the
// times the keypad takes on its error style instead of trying to catch it in the act.
async function countFlashes(page: Page) {
  await keypad(page).evaluate((section) => {
    const w = window as unknown as { keypadFlashes: number }
    w.keypadFlashes = 0
    let shown = false
    new MutationObserver(() => {
      const now = section.classList.contains('keypad-error')
      if (now && !shown) w.keypadFlashes++
      shown = now
    }).observe(section, { attributes: true, attributeFilter: ['class'] })
  })
  return () => page.evaluate(() => (window as unknown as { keypadFlashes: number }).keypadFlashes)
}

async function pressKeys(page: Page, keys: string) {
  for (const key of keys) await page.keyboard.press(key)
}

test.beforeEach(async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
})

test.describe('page keyboard', () => {
  test('digits fill the query up to three, Backspace and Escape edit it', async ({ page }) => {
    await pressKeys(page, '123')
    await expect(searchInput(page)).toHaveValue('123')
    await expect(keypadStatus(page)).toHaveText(titleOf(123))

    await page.keyboard.press('4')
    await expect(searchInput(page)).toHaveValue('123')

    await page.keyboard.press('Backspace')
    await expect(searchInput(page)).toHaveValue('12')
    await expect(keypadStatus(page)).toHaveText(titleOf(12))

    await page.keyboard.press('Escape')
    await expect(searchInput(page)).toHaveValue('')
    await expect(keypadStatus(page)).toHaveText('Escribe el número del himno')
  })

  test('a digit replaces a query of words', async ({ page }) => {
    await searchInput(page).fill('gracia')
    await searchInput(page).blur()
    await page.keyboard.press('5')
    await expect(searchInput(page)).toHaveValue('5')
  })

  test('digits change nothing with Ctrl held or while a modal is open', async ({ page }) => {
    await page.keyboard.press('Control+5')
    await expect(searchInput(page)).toHaveValue('')

    await page.getByRole('button', { name: `Ver letra de ${titleOf(1)}` }).click()
    const dialog = page.getByRole('dialog')
    await expect(dialog).toBeVisible()
    await pressKeys(page, '77')
    await expect(searchInput(page)).toHaveValue('')
    await page.keyboard.press('Escape')
    await expect(dialog).toBeHidden()
    await expect(searchInput(page)).toHaveValue('')
  })

  for (const digits of ['999', '0']) {
    test(`Enter on ${digits} shakes the keypad and opens nothing`, async ({ page }) => {
      const flashes = await countFlashes(page)
      await pressKeys(page, digits)
      await expect(keypadStatus(page)).toHaveText(`No existe el himno ${digits}`)
      await page.keyboard.press('Enter')
      await expect.poll(flashes).toBe(1)
      await page.keyboard.press('Enter')
      await expect.poll(flashes).toBe(2) // every attempt shakes again
      await expect(keypad(page)).not.toHaveClass(/keypad-error/) // and the flash ends by itself
      await expect(page).toHaveURL(/\/online\/?$/)
    })
  }

  for (const [digits, opened] of [['12', 12], ['007', 7]] as const) {
    test(`Enter on ${digits} opens hymn ${opened}`, async ({ page }) => {
      await pressKeys(page, digits)
      await expect(keypadStatus(page)).toHaveText(titleOf(opened))
      await page.keyboard.press('Enter')
      await expect(page).toHaveURL(new RegExp(`/online/${opened}$`))
    })
  }

  test('007 lists hymn 7 and 70 to 79', async ({ page }) => {
    await pressKeys(page, '007')
    await expect(resultCount(page)).toHaveText('Encontramos 11 himnos')
    await expect(firstCard(page)).toHaveAttribute('href', '/online/7')
  })
})

test.describe('Enter in the search bar', () => {
  test('opens the best match of what was just typed, before the search has caught up', async ({ page }) => {
    await searchInput(page).fill('gracia')
    await expect(resultCount(page)).toHaveText('Encontramos 1 himno')
    await searchInput(page).fill('castillo')
    await searchInput(page).press('Enter')
    await expect(page).toHaveURL(/\/online\/123$/)
  })

  test('a query with words opens the first result shown, never the hymn its digits spell', async ({ page }) => {
    await searchInput(page).fill('cantemos 23')
    await expect(firstCard(page)).toHaveAttribute('href', '/online/321')
    // The keypad still reads the digits, but its open key is not the one Enter presses.
    await expect(page.getByRole('button', { name: 'Abrir', exact: true })).toBeDisabled()
    await searchInput(page).press('Enter')
    await expect(page).toHaveURL(/\/online\/321$/)
  })

  test('with no match, nothing opens', async ({ page }) => {
    const flashes = await countFlashes(page)
    await searchInput(page).fill('xyzzy')
    await searchInput(page).press('Enter')
    await expect.poll(flashes).toBe(1)
    await expect(page).toHaveURL(/\/online\/?$/)
  })
})

test.describe('numeric keypad', () => {
  test('keys build the number, the open key works only for an existing hymn', async ({ page }) => {
    test.slow()
    const pad = keypad(page)
    const open = pad.getByRole('button', { name: 'Abrir' })
    await expect(open).toHaveAttribute('aria-disabled', 'true')
    for (const key of ['6', '1', '4']) await pad.getByRole('button', { name: key, exact: true }).click()
    await expect(searchInput(page)).toHaveValue('614')
    await expect(keypadStatus(page)).toHaveText('No existe el himno 614')
    await open.click({ force: true }) // marked disabled for assistive technology only
    await expect(page).toHaveURL(/\/online\/?$/)

    await pad.getByRole('button', { name: 'Borrar último número' }).click()
    await pad.getByRole('button', { name: '3', exact: true }).click()
    await expect(keypadStatus(page)).toHaveText(titleOf(613))
    await expect(open).not.toHaveAttribute('aria-disabled')
    await expect(open).toHaveAttribute('aria-keyshortcuts', 'Enter')
    await pad.getByRole('button', { name: 'Limpiar' }).click()
    await expect(searchInput(page)).toHaveValue('')

    await pad.getByRole('button', { name: '2', exact: true }).click()
    await open.click()
    await expect(page).toHaveURL(/\/online\/2$/)
  })
})
