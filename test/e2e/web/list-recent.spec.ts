// The recently played hymns on the list page.
import { test, type Page } from '@playwright/test'
import { expect, openList, useFixtureCatalogue } from './search-fixtures'

test.use({ serviceWorkers: 'block', timezoneId: 'UTC' })
// Page loads take seconds when the machine is busy; these tests load several pages.
test.describe.configure({ timeout: 120_000 })

const MINUTE = 60_000
const OLD_PLAY = Date.UTC(2025, 2, 5, 14, 7)

function history(now: number) {
  return [
    { id: 12, number: 12, title: 'Gracia admirable', playedAt: now - 90_000 },
    { id: 123, number: 123, title: 'Castillo fuerte es nuestro Dios', playedAt: now - 180 * MINUTE },
    { id: 5, number: 5, title: 'Gloria de victoria', playedAt: OLD_PLAY },
    { id: 7, number: 7, title: 'Alabanza al Rey', playedAt: OLD_PLAY - 60 * MINUTE },
    { id: 9, number: 9, title: 'Plegaria celestial', playedAt: OLD_PLAY - 120 * MINUTE },
  ]
}
const strip = (page: Page) => page.getByRole('region', { name: 'Recientes' })

test('the strip shows the three latest with relative times, the modal all of them', async ({ page }) => {
  await useFixtureCatalogue(page, history(Date.now()))
  await openList(page)

  const links = strip(page).getByRole('link')
  await expect(links).toHaveCount(3)
  await expect(links.nth(0)).toContainText('Gracia admirable')
  await expect(links.nth(0)).toContainText('hace 1 min')
  await expect(links.nth(1)).toContainText('hace 3 h')
  await expect(links.nth(2)).toContainText('05/03 14:07')

  await strip(page).getByRole('button', { name: 'Ver todos (5)' }).click()
  const dialog = page.getByRole('dialog', { name: 'Himnos recientes' })
  const entries = dialog.getByRole('listitem')
  await expect(entries).toHaveCount(5)
  await expect(entries.nth(2)).toContainText('05/03/2025, 14:07')
  await expect(entries.nth(3)).toContainText('05/03/2025, 13:07')

  await entries.nth(3).getByRole('button').click()
  await expect(page).toHaveURL(/\/online\/7$/)
})

test('clearing the history from the modal hides the strip', async ({ page }) => {
  await useFixtureCatalogue(page, history(Date.now()))
  await openList(page)
  await strip(page).getByRole('button', { name: 'Ver todos (5)' }).click()
  const dialog = page.getByRole('dialog', { name: 'Himnos recientes' })
  await dialog.getByRole('button', { name: 'Limpiar historial' }).click()
  await expect(dialog).toContainText('Aún no has reproducido himnos.')
  await dialog.getByRole('button', { name: 'Cerrar' }).last().click()
  await expect(dialog).toBeHidden()
  await expect(strip(page)).toHaveCount(0)
  expect(await page.evaluate(() => localStorage.getItem('orvela_recent_hymns_v1'))).toBe('[]')
})

test('no history, no strip', async ({ page }) => {
  await useFixtureCatalogue(page)
  await openList(page)
  await expect(strip(page)).toHaveCount(0)
})
