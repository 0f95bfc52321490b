// The list is drawn from its HTML before its code runs; keys pressed in that moment still count.
import { expect, test } from '@playwright/test'

test.use({ serviceWorkers: 'block' })

test.describe('keys pressed before the list page runs', () => {
  test.beforeEach(async ({ page }) => {
    // The page's code is held back until the keys have been pressed on its HTML.
    let release!: () => void
    const held = new Promise<void>((resolve) => { release = resolve })
    await page.route('**/_nuxt/**/*.js', async (route) => {
      await held
      await route.continue()
    })
    // Module scripts hold back DOMContentLoaded, so only the start of the answer is awaited.
    await page.goto('/online', { waitUntil: 'commit' })
    await expect(page.getByTestId('results').getByRole('listitem')).toHaveCount(20)
    Object.assign(page, { releaseCode: release })
  })

  const release = (page: object) => (page as { releaseCode: () => void }).releaseCode()

  test('digits typed on the HTML become the query once the page runs', async ({ page }) => {
    await page.keyboard.type('12')
    release(page)
    await expect(page.getByPlaceholder('Buscar por número, título o letra...')).toHaveValue('12')
    // Later digits add to the early ones, not to an empty query.
    await page.getByRole('button', { name: /^Modo de audio: / }).waitFor()
    await page.keyboard.type('5')
    await expect(page.getByPlaceholder('Buscar por número, título o letra...')).toHaveValue('125')
  })

  test('a number and Enter typed on the HTML open that hymn', async ({ page }) => {
    await page.keyboard.type('12')
    await page.keyboard.press('Enter')
    release(page)
    await expect(page).toHaveURL(/\/online\/12$/)
  })
})
