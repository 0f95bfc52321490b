// The sync tool page in Chromium: hymn picker, transport keys and marking, without downloads.
// Tracks are generated tones served in place of the remote audio server.
import { expect as baseExpect, test, type Page } from '@playwright/test'
import { AUDIO_HOST, loadCatalogue, type Catalogue, type Hymn } from './fixtures/hymnPage'
import { audioPosition, seekAudio, serveTrack, sungWords } from './fixtures/sync/syncPage'
import { foldText } from '../../../app/utils/text'

// Media start-up is slow on a loaded machine: waits are generous, never the reason to pass.
const expect = baseExpect.configure({ timeout: 20_000 })
test.describe.configure({ timeout: 120_000 })

const picker = (page: Page) => page.getByPlaceholder('Buscar himno por número o título...')
const results = (page: Page) => page.getByTestId('sync-picker-results').getByRole('button')
const count = (page: Page) => page.getByTestId('sync-count')
const trackUrl = (hymn: Hymn) => `${AUDIO_HOST}/cantado/${encodeURIComponent(hymn.mp3Filename)}`

async function open(page: Page, seconds = 20) {
  const requests = await serveTrack(page, seconds)
  await page.goto('/sincronizar')
  await expect(page.getByTestId('sync-hymn')).toBeVisible()
  // The transport only acts once the page has hydrated and the track is known.
  await expect.poll(async () => (await audioPosition(page)).duration).toBeGreaterThan(seconds - 1)
  return requests
}

/** A hymn with few words, for the tests that mark everything by hand. */
function shortHymn(catalogue: Catalogue): Hymn {
  return catalogue.hymns.filter(h => sungWords(h).length >= 4).sort((a, b) => sungWords(a).length - sungWords(b).length)[0]!
}

test.describe('sync tool: page and picker', () => {
  test('preselects hymn 1 with its sung track, loaded but not started', async ({ page, request }) => {
    const catalogue = await loadCatalogue(request)
    const first = catalogue.hymns.find(h => h.id === 1)!
    const requests = await open(page)
    await expect(page).toHaveTitle(/^Sincronizar Letra/)
    await expect(page.locator('meta[name="robots"]')).toHaveAttribute('content', 'noindex, nofollow')
    const card = page.getByTestId('sync-hymn')
    await expect(card).toContainText(first.title)
    await expect(card).toContainText(`${sungWords(first).length} palabras · ${first.verses.length} estrofas`)
    await expect(card.getByRole('button', { name: 'Vista previa' })).toHaveCount(0)
    await expect(count(page)).toHaveText(`Palabra 0 de ${sungWords(first).length}`)
    await expect(page.getByTestId('sync-current-word')).toHaveText(sungWords(first)[0]!.text)
    await expect(page.getByTestId('sync-clock')).toHaveText('0:00 / 0:20')
    expect((await audioPosition(page)).paused).toBe(true)
    expect(requests[0]).toBe(trackUrl(first))
    await expect(page.getByRole('link', { name: '← Volver al orvela' })).toHaveAttribute('href', '/online')
  })

  test('accented and plain spellings, and leading zeros, find the same hymns', async ({ page, request }) => {
    const catalogue = await loadCatalogue(request)
    // A title word with an accent, such as "canción", taken from the collection itself.
    const accented = catalogue.hymns.flatMap(h => h.title.split(/[\s¡!¿?,“”"]+/))
      .find(w => w.length >= 5 && foldText(w) !== w.toLowerCase())!
    const titlesFor = async (query: string) => {
      await picker(page).fill(query)
      await expect(results(page).first()).toBeVisible()
      return await results(page).allTextContents()
    }
    await open(page)
    const withAccent = await titlesFor(accented)
    expect(withAccent.length).toBeGreaterThan(0)
    expect(withAccent.length).toBeLessThanOrEqual(8)
    expect(await titlesFor(foldText(accented))).toEqual(withAccent)
    expect(await titlesFor(accented.toUpperCase())).toEqual(withAccent)
    const hymn12 = catalogue.hymns.find(h => h.number === 12)!
    expect(await titlesFor('12')).toEqual([`12${hymn12.title}`])
    expect(await titlesFor('012')).toEqual([`12${hymn12.title}`])
    await picker(page).fill('qqqqzz')
    await expect(page.getByTestId('sync-picker-results')).toHaveCount(0)
  })

  test('without a catalogue there is no hymn, no word and no track', async ({ page }) => {
    const requests = await serveTrack(page, 5)
    await page.route('**/data/himnos.json', route => route.fulfill({ status: 500, body: 'fallo' }))
    await page.goto('/sincronizar')
    await expect(page.getByTestId('sync-count')).toHaveText('Palabra 0 de 0')
    await expect(page.getByTestId('sync-current-word')).toHaveText('—')
    await page.keyboard.press('Space')
    await page.keyboard.press('p')
    await expect(page.getByTestId('sync-count')).toHaveText('Palabra 0 de 0')
    await expect(page.getByTestId('sync-hymn')).toHaveCount(0)
    expect((await audioPosition(page)).src).toBe('')
    expect(requests).toEqual([])
  })

  test('picking a hymn empties the picker, clears the marks and loads its track without starting it', async ({ page, request }) => {
    const hymn = shortHymn(await loadCatalogue(request))
    const requests = await open(page)
    await page.keyboard.press('Space')
    await expect(count(page)).toContainText('Palabra 1 de')
    await picker(page).fill(String(hymn.number))
    await results(page).first().click()
    await expect(picker(page)).toHaveValue('')
    await expect(page.getByTestId('sync-picker-results')).toHaveCount(0)
    await expect(page.getByTestId('sync-hymn')).toContainText(hymn.title)
    await expect(count(page)).toHaveText(`Palabra 0 de ${sungWords(hymn).length}`)
    await expect.poll(() => requests.includes(trackUrl(hymn))).toBe(true)
    await expect.poll(async () => (await audioPosition(page)).src).toBe(trackUrl(hymn))
    const state = await audioPosition(page)
    expect(state.paused).toBe(true)
    expect(state.currentTime).toBe(0)
  })

  test('keys typed in the picker are text, not commands', async ({ page }) => {
    await open(page)
    await seekAudio(page, 5)
    await picker(page).click()
    await page.keyboard.type('r p')
    await expect(picker(page)).toHaveValue('r p')
    await page.keyboard.press('Backspace')
    await expect(picker(page)).toHaveValue('r ')
    const state = await audioPosition(page)
    expect(state.currentTime).toBeCloseTo(5, 3)
    expect(state.paused).toBe(true)
    await expect(count(page)).toContainText('Palabra 0 de')
  })
})

test.describe('sync tool: keys and marks', () => {
  test('space marks, backspace undoes, R rewinds and P plays and pauses', async ({ page }) => {
    await open(page)
    await seekAudio(page, 2.5)
    // Paused: the same position is recorded again.
    await page.keyboard.press('Space')
    await page.keyboard.press('Space')
    await expect(count(page)).toContainText('Palabra 2 de')
    await page.keyboard.press('Backspace')
    await expect(count(page)).toContainText('Palabra 1 de')
    // A mouse press leaves the button focused: the next space bar must mark once, not twice.
    await page.getByTestId('sync-mark').click()
    await page.keyboard.press('Space')
    await expect(count(page)).toContainText('Palabra 3 de')
    await page.getByRole('button', { name: 'Deshacer' }).click()
    await expect(count(page)).toContainText('Palabra 2 de')
    // A held-down space bar repeats its key press: only the first one marks.
    await page.keyboard.down('Space')
    await page.keyboard.down('Space')
    await page.keyboard.down('Space')
    await page.keyboard.up('Space')
    await expect(count(page)).toContainText('Palabra 3 de')
    await page.keyboard.press('Backspace')
    await expect(count(page)).toContainText('Palabra 2 de')

    await page.keyboard.press('r')
    await expect.poll(async () => (await audioPosition(page)).currentTime).toBe(0)
    await page.keyboard.press('P')
    await expect.poll(async () => (await audioPosition(page)).currentTime).toBeGreaterThan(0.2)
    await expect(page.getByRole('button', { name: 'Pausar (P)' })).toBeVisible()
    await page.keyboard.press('p')
    await expect.poll(async () => (await audioPosition(page)).paused).toBe(true)
    await expect(page.getByRole('button', { name: 'Reproducir (P)' })).toBeVisible()

    await page.getByRole('button', { name: 'Reiniciar', exact: true }).click()
    await expect(count(page)).toContainText('Palabra 0 de')
    await expect(page.getByRole('button', { name: 'Deshacer' })).toHaveCount(0)
    expect((await audioPosition(page)).currentTime).toBe(0)
  })

  test('a fully marked hymn takes no further mark; undoing in preview hides the preview and the files', async ({ page, request }) => {
    const hymn = shortHymn(await loadCatalogue(request))
    const total = sungWords(hymn).length
    await open(page)
    await picker(page).fill(String(hymn.number))
    await results(page).first().click()
    await expect(count(page)).toHaveText(`Palabra 0 de ${total}`)
    await expect.poll(async () => (await audioPosition(page)).duration).toBeGreaterThan(19)
    for (let i = 0; i < total; i++) {
      await seekAudio(page, 1 + i * 0.5)
      await page.keyboard.press('Space')
    }
    await expect(page.getByText('¡Listo! Todas las palabras marcadas.')).toBeVisible()
    await page.keyboard.press('Space')
    await expect(count(page)).toHaveText(`Palabra ${total} de ${total}`)
    await expect(page.getByText('Progreso 100%')).toBeVisible()
    // What the files are for, not where they go in the sources.
    await expect(page.getByTestId('sync-output')).toContainText(
      `${hymn.number}.srt guarda el momento en que se canta cada palabra`)
    await expect(page.getByTestId('sync-output')).not.toContainText('public/srt')

    await page.getByRole('button', { name: 'Vista previa' }).click()
    await expect(page.getByTestId('sync-preview')).toBeVisible()
    await expect(page.getByTestId('sync-capture')).toHaveCount(0)
    await expect(page.getByRole('button', { name: 'Volver a marcar' })).toBeVisible()
    // The preview plays from the start; paused at 2.2 s, the marks at 1, 1.5 and 2 s have passed.
    await expect.poll(async () => (await audioPosition(page)).currentTime).toBeGreaterThan(0.3)
    await page.keyboard.press('p')
    await seekAudio(page, 2.2)
    const preview = page.getByTestId('sync-preview')
    await expect(preview.locator('[aria-current="true"]')).toHaveText(sungWords(hymn)[3]!.text)
    await expect(preview.locator('[aria-current="true"]')).toHaveAttribute('data-index', '3')

    await page.keyboard.press('Backspace')
    await expect(page.getByTestId('sync-preview')).toHaveCount(0)
    await expect(page.getByTestId('sync-output')).toHaveCount(0)
    await page.getByRole('button', { name: 'Volver a marcar' }).click()
    await expect(count(page)).toHaveText(`Palabra ${total - 1} de ${total}`)
    await expect(page.getByTestId('sync-current-word')).toHaveText(sungWords(hymn)[total - 1]!.text)
  })
})
