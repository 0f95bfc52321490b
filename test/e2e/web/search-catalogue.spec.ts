// The list page over the catalogue that ships with the program.
import { test } from '@playwright/test'
import { expect } from './search-fixtures'

test.use({ serviceWorkers: 'block' })
// Page loads take seconds when the machine is busy; these tests load several pages.
test.describe.configure({ timeout: 120_000 })

interface Entry { id: number, number: number, title: string }

test('lists the whole catalogue and finds a hymn by its title', async ({ page, request }) => {
  const { hymns } = await (await request.get('/data/himnos.json')).json() as { hymns: Entry[] }
  await page.goto('/online')
  await expect(page.getByTestId('result-count')).toHaveText(`Encontramos ${hymns.length} ${hymns.length === 1 ? 'himno' : 'himnos'}`)

  const first = hymns[0]!
  await page.locator('#searchHymn').fill(first.title)
  await expect(page.getByTestId('results').locator('a').first()).toHaveAttribute('href', `/online/${first.id}`)
})
