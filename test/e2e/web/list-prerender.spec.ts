// The hymn list paints from its HTML: the first cards and the collection's size are built into the
// page, so nothing waits for the catalogue, and the cards do not move when it arrives.
import { expect, test } from '@playwright/test'
import { holdRequests } from './fixtures/hold'

test.use({ serviceWorkers: 'block' })

test('with the catalogue held back, the list already shows its first cards, and they stay put when it arrives', async ({ page }) => {
  const release = await holdRequests(page, '**/data/himnos.json')
  await page.goto('/online')
  const cards = page.getByTestId('results').getByRole('listitem')
  await expect(cards).toHaveCount(20)
  await expect(page.getByTestId('result-count')).toHaveText('Encontramos 613 himnos')
  await expect(cards.first().getByRole('link')).toHaveAttribute('href', '/online/1')
  const before = await cards.nth(19).boundingBox()

  const catalogue = page.waitForResponse('**/data/himnos.json')
  release()
  await catalogue
  // The whole catalogue is in use: a search reaches past the first page.
  const search = page.getByPlaceholder('Buscar por número, título o letra...')
  await search.fill('600')
  await expect(cards.first().getByRole('link')).toHaveAttribute('href', '/online/600')
  await search.fill('')
  await expect(cards).toHaveCount(20)
  expect(await cards.nth(19).boundingBox()).toEqual(before)
})

test('before the catalogue, the list searches its own records by number and title; the lyrics are searched once the catalogue is here', async ({ page }) => {
  const release = await holdRequests(page, '**/data/himnos.json')
  const index = page.waitForResponse('**/data/indice.json')
  await page.goto('/online')
  const { hymns } = await (await index).json() as { hymns: { number: number, title: string, excerpt: string }[] }
  await page.getByRole('button', { name: /^Modo de audio: / }).waitFor()
  const cards = page.getByTestId('results').getByRole('listitem')
  const search = page.getByPlaceholder('Buscar por número, título o letra...')

  await search.fill('600')
  await expect(cards.first().getByRole('link')).toHaveAttribute('href', '/online/600')
  const title = hymns[499]!.title
  await search.fill(title)
  await expect(cards.first().getByRole('heading')).toHaveText(title)

  // Words from far into a hymn's lyrics (past its card's excerpt) find nothing yet, and find it
  // once the catalogue has arrived, without a new keystroke.
  const { hymns: whole } = await (await page.request.get('/data/himnos.json')).json() as
    { hymns: { number: number, verses: { contents: { content: string }[] }[] }[] }
  const lastPart = whole[299]!.verses.at(-1)!.contents.at(-1)!.content
  const line = lastPart.split(/\r?\n/).at(-1)!.replace(/[^\p{L} ]/gu, '').trim()
  await search.fill(line)
  await expect(page.getByTestId('no-results')).toBeVisible()
  const catalogue = page.waitForResponse('**/data/himnos.json')
  release()
  await catalogue
  await expect(page.getByTestId('results').getByRole('link', { name: new RegExp(`^${300}\\b`) })).toBeVisible()
})

test('a number past the first cards, entered before the list\'s records are here, opens once they arrive', async ({ page }) => {
  const releaseIndex = await holdRequests(page, '**/data/indice.json')
  await holdRequests(page, '**/data/himnos.json')
  await page.goto('/online')
  await page.getByRole('button', { name: /^Modo de audio: / }).waitFor()
  await page.locator('body').press('4')
  await page.locator('body').press('8')
  await page.locator('body').press('0')
  await page.locator('body').press('Enter')
  await expect(page.getByPlaceholder('Buscar por número, título o letra...')).toHaveValue('480')
  // Nothing to open yet, and no "not found" either.
  await expect(page.locator('.keypad-error')).toHaveCount(0)
  expect(new URL(page.url()).pathname).toBe('/online')
  releaseIndex()
  await page.waitForURL('**/online/480')
})

test('a card\'s preview button has its tooltip under the pointer and under keyboard focus', async ({ page }) => {
  await page.goto('/online')
  await page.getByRole('button', { name: /^Modo de audio: / }).waitFor()
  const preview = page.getByTestId('results').getByRole('listitem').first().getByRole('button', { name: /^Ver letra de / })
  await preview.hover()
  await expect(page.getByRole('tooltip', { name: 'Ver letra del himno' })).toBeVisible()
  await page.mouse.move(0, 0)
  await expect(page.getByRole('tooltip')).toHaveCount(0)
  await page.getByTestId('results').getByRole('listitem').first().getByRole('link').focus()
  await page.keyboard.press('Tab')
  await expect(preview).toBeFocused()
  await expect(page.getByRole('tooltip', { name: 'Ver letra del himno' })).toBeVisible()
})
