// The list page as the desktop program's start page, with a stand-in for the host bridge.
import { test } from '@playwright/test'
import { expect, useFixtureCatalogue } from './search-fixtures'

test.use({ serviceWorkers: 'block' })
// Page loads take seconds when the machine is busy; these tests load several pages.
test.describe.configure({ timeout: 120_000 })

const OFFLINE_HINT = 'Para usarlo sin internet, descarga la aplicación de escritorio desde la página principal.'

test.describe('inside the desktop host', () => {
  test.beforeEach(async ({ page }) => {
    await useFixtureCatalogue(page)
    await page.addInitScript(() => {
      const status = {
        ready: false, cantadoCount: 0, instrumentalCount: 0, acapellaCount: 0, totalCount: 0,
        installedBytes: 0, targetDir: '/tmp/orvela', foundDownloadZip: null,
      }
      ;(window as unknown as Record<string, unknown>).__ORVELA_HOST__ = {
        invoke: async (command: string) => {
          if (command === 'get_audio_status') return status
          throw new Error(`no ${command} in this test`)
        },
        listen: async () => () => {},
        open: async () => null,
      }
    })
  })

  test('"/" opens on the hymn list and leaves no way back to it', async ({ page }) => {
    test.slow()
    await page.goto('/online/12')
    await page.goto('/')
    await expect(page).toHaveURL(/\/online\/?$/)
    await expect(page.getByTestId('result-count')).toHaveText('Encontramos 613 himnos')
    await page.goBack()
    await expect(page).toHaveURL(/\/online\/12$/)
  })

  test('the footer does not offer the desktop download', async ({ page }) => {
    await page.goto('/online')
    await expect(page.getByTestId('result-count')).toHaveText('Encontramos 613 himnos')
    await expect(page.getByText(OFFLINE_HINT)).toHaveCount(0)
  })
})

test.describe('in a browser', () => {
  test('"/" stays the landing page and the footer offers the desktop download', async ({ page }) => {
    await useFixtureCatalogue(page)
    await page.goto('/')
    await expect(page).not.toHaveURL(/\/online/)
    await page.goto('/online')
    await expect(page.getByText(OFFLINE_HINT)).toBeVisible()
  })
})
