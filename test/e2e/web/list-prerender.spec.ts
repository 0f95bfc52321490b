// The hymn list paints from its HTML: the first cards and the collection's size are built into the
// page, so nothing waits for the catalogue, and the cards do not move when it arrives.
import { expect, test } from '@playwright/test'

test.use({ serviceWorkers: 'block' })

test('with the catalogue held back, the list already shows its first cards, and they stay put when it arrives', async ({ page }) => {
  let release!: () => void
  const held = new Promise<void>((resolve) => { release = resolve })
  await page.route('**/data/himnos.json', async (route) => {
    await held
    await route.continue()
  })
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
