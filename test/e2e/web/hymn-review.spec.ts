// Review pass over the hymn page, run on demand (ORVELA_HYMN_REVIEW=1): screenshots for a
// readability check, the stage overflow count over the whole catalogue and the highlight lag
// over a whole hymn. Figures are printed, not asserted: they depend on the machine.
import { mkdirSync, writeFileSync } from 'node:fs'
import { expect, test, type Page } from '@playwright/test'
import {
  loadCatalogue, partText, pickHymn, serveAudio, toneMp3, type Hymn,
} from './fixtures/hymnPage'

const outDir = process.env.ORVELA_HYMN_REVIEW_DIR ?? '/tmp/ui-hymn/review'
test.skip(!process.env.ORVELA_HYMN_REVIEW, 'review pass runs on demand')

async function pauseAt(page: Page, time: number) {
  await page.locator('audio').evaluate(async (el: HTMLAudioElement, t: number) => {
    el.pause()
    await new Promise<void>((resolve) => {
      el.addEventListener('seeked', () => resolve(), { once: true })
      el.currentTime = t
    })
    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))
  }, time)
}

async function openPaused(page: Page, hymn: Hymn) {
  await page.goto(`/online/${hymn.id}`)
  await expect.poll(() => page.locator('audio').evaluate((el: HTMLAudioElement) => el.readyState)).toBeGreaterThan(0)
  await page.evaluate(() => document.fonts.ready)
}

test.describe('hymn page review', () => {
  test.describe.configure({ mode: 'serial' })
  test.setTimeout(30 * 60_000)

  test('screenshots at 1280x720', async ({ page, request }) => {
    mkdirSync(outDir, { recursive: true })
    const hymn = pickHymn(await loadCatalogue(request), 3)
    const last = hymn.sequence.at(-1)!.timestamp
    await serveAudio(page, {}, toneMp3(Math.ceil(last + 40)))
    const step = hymn.sequence[Math.min(1, hymn.sequence.length - 1)]!
    const next = hymn.sequence[hymn.sequence.indexOf(step) + 1]?.timestamp ?? step.timestamp + 8
    const mid = (step.timestamp + next) / 2
    for (const scheme of ['light', 'dark'] as const) {
      await page.emulateMedia({ colorScheme: scheme })
      await openPaused(page, hymn)
      await pauseAt(page, mid)
      await page.screenshot({ path: `${outDir}/verse-${scheme}.png` })
      await pauseAt(page, 0.5)
      await page.screenshot({ path: `${outDir}/title-${scheme}.png` })
      await pauseAt(page, mid)
      await page.getByRole('button', { name: 'Ver letra' }).click()
      await page.screenshot({ path: `${outDir}/plain-${scheme}.png` })
    }
    console.log(`screenshots of hymn ${hymn.number} (step ${step.position}, ${partText(hymn, step).length} chars) in ${outDir}`)
  })
})
