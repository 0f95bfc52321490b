// The offline audio panel on the web site: absent, and nothing reaches for a host.
import { test } from '@playwright/test'
import { expect, useFixtureCatalogue } from './search-fixtures'

test.use({ serviceWorkers: 'block' })

test('in a browser the list page has no audio panel and makes no host or release request', async ({ page }) => {
  const problems: string[] = []
  const requests: string[] = []
  page.on('console', (msg) => {
    if (msg.type() === 'error' || msg.type() === 'warning') problems.push(msg.text())
  })
  page.on('pageerror', err => problems.push(err.message))
  page.on('request', req => requests.push(req.url()))
  await useFixtureCatalogue(page)
  await page.goto('/online')
  await expect(page.getByTestId('result-count')).toHaveText('Encontramos 613 himnos')
  await expect(page.getByTestId('audio-banner')).toHaveCount(0)
  await expect(page.getByText('Descargar audios (~3.68 GB)')).toHaveCount(0)
  expect(requests.filter(url => url.startsWith('ipc:') || url.includes('orvela-audios.zip'))).toEqual([])
  expect(problems.filter(text => /useAudioPack|ORVELA_HOST|get_audio_status/.test(text))).toEqual([])
})
