// The lyric stage following the track: a real hymn's parts sung fast, one timed cue per
// printed word, over a generated tone.
import { expect as baseExpect, test, type Page } from '@playwright/test'
import {
  loadCatalogue, partText, serveAudio, serveFastHymn, toneMp3,
  type Cue, type Hymn,
} from './fixtures/hymnPage'
import { pageTimersPast } from './fixtures/settle'

// Media start-up is slow on a loaded machine: waits are generous, never the reason to pass.
const expect = baseExpect.configure({ timeout: 20_000 })

test.describe.configure({ timeout: 120_000 })

interface Seen { cue: number, text: string, t: number }

async function openFixture(page: Page, request: Parameters<typeof loadCatalogue>[0], steps: number, wordSeconds: number) {
  const catalogue = await loadCatalogue(request)
  const fixture = await serveFastHymn(page, catalogue, steps, wordSeconds, 1.5)
  // The track starts only once the page holds the fixture's catalogue and timings.
  const ready = Promise.all([
    page.waitForResponse('**/data/himnos.json').then(r => r.finished()),
    page.waitForResponse(`**/srt/${fixture.hymn.id}.srt`).then(r => r.finished()),
  ]).then(() => pageTimersPast(page, 0))
  await serveAudio(page, {}, toneMp3(fixture.length), ready)
  await page.goto(`/online/${fixture.hymn.id}`)
  return fixture
}

/** Pauses the track at t and waits until the stage has been redrawn. */
async function showAt(page: Page, t: number) {
  await page.locator('audio').evaluate(async (el: HTMLAudioElement, time: number) => {
    if (el.readyState < 1) await new Promise(r => el.addEventListener('loadedmetadata', r, { once: true }))
    el.pause()
    await new Promise<void>((resolve) => {
      el.addEventListener('seeked', () => resolve(), { once: true })
      el.currentTime = time
    })
    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))
  }, t)
}

const stageText = (page: Page) => page.locator('.lyric-display__row').evaluateAll(rows =>
  rows.map(r => r.textContent!.replace(/\s+/g, ' ').trim()).join(' '))
const currentWord = (page: Page) => page.locator('.lyric-word--current')

async function waitForFixtureRecord(page: Page, hymn: Hymn) {
  // Only the fixture's record has a part up just after its first step.
  await expect(async () => {
    await showAt(page, hymn.sequence[0]!.timestamp + 0.05)
    await expect(page.getByTestId('lyric-block')).toBeVisible({ timeout: 500 })
  }).toPass({ timeout: 30_000 })
}

function stepWords(hymn: Hymn, step: number, cues: Cue[]): Cue[] {
  const start = hymn.sequence[step]!.timestamp
  const end = hymn.sequence[step + 1]?.timestamp ?? Number.POSITIVE_INFINITY
  return cues.filter(c => c.start >= start && c.start < end)
}

test.describe('lyric stage', () => {
  test('the highlighted word follows the timing file while playing', async ({ page, request }) => {
    await page.addInitScript(() => {
      const seen: Seen[] = []
      ;(window as unknown as { seen: Seen[] }).seen = seen
      new MutationObserver(() => {
        const el = document.querySelector('.lyric-word--current') as HTMLElement | null
        const audio = document.querySelector('audio')
        if (!el || !audio) return
        const cue = Number(el.dataset.cue)
        if (seen.at(-1)?.cue !== cue) seen.push({ cue, text: el.textContent ?? '', t: audio.currentTime })
      }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] })
    })
    const { hymn, cues } = await openFixture(page, request, 2, 0.6)
    const last = cues.at(-1)!
    await expect.poll(() => page.evaluate(() => (window as unknown as { seen: Seen[] }).seen.at(-1)?.cue ?? 0),
      { timeout: 60_000 }).toBe(last.id)

    const seen = await page.evaluate(() => (window as unknown as { seen: Seen[] }).seen)
    // Every word in sung order, each shown with its own text and never before its start.
    expect(seen.map(s => s.cue)).toEqual(cues.map(c => c.id))
    for (const s of seen) {
      const cue = cues.find(c => c.id === s.cue)!
      expect(s.text).toBe(cue.text)
      expect(s.t).toBeGreaterThanOrEqual(cue.start - 0.001)
    }
    expect(hymn.sequence.length).toBe(2)
  })

  test('seeking shows the right part and word at once, and the title card before the first part', async ({ page, request }) => {
    const { hymn, cues } = await openFixture(page, request, 3, 0.5)
    await waitForFixtureRecord(page, hymn)
    const [first, , third] = [0, 1, 2].map(i => stepWords(hymn, i, cues))

    await showAt(page, third![1]!.start + 0.1)
    await expect(currentWord(page)).toHaveText(third![1]!.text)
    await expect.poll(() => stageText(page)).toBe(third!.map(c => c.text).join(' '))

    // Back from the third part to the first: the first part, its second word lit, the first one dimmed.
    await showAt(page, first![1]!.start + 0.1)
    await expect(currentWord(page)).toHaveText(first![1]!.text)
    await expect(currentWord(page)).toHaveAttribute('data-cue', String(first![1]!.id))
    await expect(page.locator(`[data-cue="${first![0]!.id}"]`)).toHaveClass(/lyric-word--past/)
    await expect.poll(() => stageText(page)).toBe(first!.map(c => c.text).join(' '))

    // Exactly at the first step: the part is up, no word yet until its first cue starts.
    await showAt(page, hymn.sequence[0]!.timestamp)
    await expect(page.getByTestId('lyric-block')).toBeVisible()
    await expect(currentWord(page)).toHaveCount(0)

    await showAt(page, 0.5)
    await expect(page.getByTestId('title-card')).toContainText(String(hymn.number))
    await expect(page.getByTestId('title-card')).toContainText(hymn.title)
    await expect(page.getByTestId('lyric-block')).toHaveCount(0)
  })

  test('rows follow the printed lines; the plain mode shows the part as printed, without highlight', async ({ page, request }) => {
    const { hymn, cues } = await openFixture(page, request, 1, 0.5)
    await waitForFixtureRecord(page, hymn)
    const words = stepWords(hymn, 0, cues)
    const printed = partText(hymn, hymn.sequence[0]!).split(/\r?\n/).map(l => l.trim()).filter(Boolean)

    await showAt(page, words[0]!.start + 0.1)
    const rows = await page.locator('.lyric-display__row').evaluateAll(ps => ps.map(p => p.textContent!.replace(/\s+/g, ' ').trim()))
    expect(rows).toEqual(printed.map(l => l.replace(/\s+/g, ' ')))

    const toggle = page.getByRole('button', { name: 'Ver letra' })
    await expect(toggle).toHaveAttribute('aria-pressed', 'true')
    await toggle.click()
    await expect(toggle).toHaveAttribute('aria-pressed', 'false')
    await expect(currentWord(page)).toHaveCount(0)
    const plain = page.locator('.lyric-display__plain')
    expect(await plain.evaluate((el: HTMLElement) => el.innerText.split('\n').map(l => l.trim()).filter(Boolean))).toEqual(printed)
  })
})
