// The projection window of the web build: a second browser window of the same site that shows only
// the stage, driven from the operator's hymn page by its keys, synced over a broadcast channel.
import { expect as baseExpect, test, type Page } from '@playwright/test'
import {
  audioState, compressedHymn, loadCatalogue, partText, pickHymn, serveAudio, serveCatalogue, serveFastHymn, toneMp3, withHymn,
  type Catalogue, type Hymn,
} from './fixtures/hymnPage'

const expect = baseExpect.configure({ timeout: 20_000 })
test.describe.configure({ timeout: 120_000 })
test.use({ serviceWorkers: 'block' })

const SHOTS = process.env.ORVELA_SHOTS_DIR

/**
 * The hymn page of `hymn` with its projection window open; both pages share the routes. With
 * "Abrir en vivo directamente" the page stays the stage, one step as without the console.
 */
async function operatorWithProjection(page: Page, hymn: Hymn) {
  await page.addInitScript(() => localStorage.setItem('orvela-en-vivo-directo', '1'))
  // History starts at the list: the hymn page goes back there when the track ends.
  await page.goto('/online')
  await page.goto(`/online/${hymn.id}`)
  await expect(page.getByRole('button', { name: 'Abrir proyección' })).toBeVisible()
  const popup = page.context().waitForEvent('page')
  await page.getByRole('button', { name: 'Abrir proyección' }).click()
  const projection = await popup
  await projection.waitForURL('**/proyeccion')
  await expect(page.getByRole('button', { name: 'Cerrar proyección' })).toBeVisible()
  return projection
}

const stageLines = (page: Page) => page.getByTestId('lyric-block').locator('.lyric-display__line, .lyric-display__row')
const firstLineOf = (text: string) => text.split(/\r?\n/)[0]!.trim()

async function seekTo(page: Page, seconds: number) {
  await page.locator('audio').evaluate((el: HTMLAudioElement, t: number) => new Promise<void>((resolve) => {
    el.addEventListener('seeked', () => resolve(), { once: true })
    el.currentTime = t
  }), seconds)
}

let catalogue: Catalogue
test.beforeAll(async ({ request }) => {
  catalogue = await loadCatalogue(request)
})

test.describe('projection window (web)', () => {
  test('shows only the stage of the open hymn and follows the operator\'s keys', async ({ page }) => {
    const fast = await serveFastHymn(page.context(), catalogue, 3, 0.5, 3)
    const hymn = fast.hymn
    await serveAudio(page, {}, toneMp3(60))
    const projection = await operatorWithProjection(page, fast.hymn)

    // The introduction: the title card on the wall, nothing to operate there.
    await page.getByRole('button', { name: 'Pausar' }).click()
    await seekTo(page, 0.5)
    await expect(projection.getByTestId('title-card')).toContainText(hymn.title)
    await expect(projection.getByRole('button')).toHaveCount(0)
    await expect(projection.locator('audio, video')).toHaveCount(0)
    await expect(projection.locator('main')).toHaveCSS('cursor', 'none')
    await expect(projection).toHaveTitle('Orvela Zorvana · Proyección')

    // Next part: the track jumps to the first part, both screens show it.
    await page.keyboard.press('ArrowRight')
    const first = partText(fast.hymn, fast.hymn.sequence[0]!)
    await expect(stageLines(projection).first()).toHaveText(firstLineOf(first))
    expect((await audioState(page)).currentTime).toBeGreaterThanOrEqual(fast.hymn.sequence[0]!.timestamp)
    await page.keyboard.press('PageDown')
    await expect(stageLines(projection).first()).toHaveText(firstLineOf(partText(fast.hymn, fast.hymn.sequence[1]!)))
    await page.keyboard.press('PageUp')
    await expect(stageLines(projection).first()).toHaveText(firstLineOf(first))

    // Black, then back; blank keeps the background and drops the words.
    await page.keyboard.press('b')
    await expect(projection.getByTestId('stage-black')).toBeVisible()
    await expect(page.getByTestId('screen-badge')).toHaveText('Pantalla en negro')
    // Beside an open projection the operator keeps the words and sees the wall in the preview.
    await expect(stageLines(page).first()).toHaveText(firstLineOf(first))
    await expect(page.getByTestId('stage-preview').getByTestId('stage-black')).toBeAttached()
    await page.keyboard.press('b')
    await expect(projection.getByTestId('stage-black')).toHaveCount(0)
    await expect(stageLines(projection).first()).toHaveText(firstLineOf(first))
    await page.keyboard.press('w')
    await expect(projection.getByTestId('stage-blank')).toBeVisible()
    await expect(projection.getByTestId('lyric-block')).toHaveCount(0)
    await page.keyboard.press('.')
    await expect(projection.getByTestId('stage-black')).toBeVisible()
    await page.keyboard.press('.')
    await expect(projection.getByTestId('lyric-block')).toBeVisible()

    // Home: the title card while the track stays where it is.
    const before = (await audioState(page)).currentTime
    await page.keyboard.press('Home')
    await expect(projection.getByTestId('title-card')).toBeVisible()
    expect((await audioState(page)).currentTime).toBeCloseTo(before, 1)

    // Space plays; the projection's clock runs on and lights the words in step.
    await page.keyboard.press('ArrowRight')
    await page.keyboard.press(' ')
    await expect.poll(async () => !(await audioState(page)).paused).toBe(true)
    await expect(projection.locator('.lyric-word--current')).toHaveCount(1)
    await page.keyboard.press(' ')
    await expect.poll(async () => (await audioState(page)).paused).toBe(true)
    const lit = async (p: Page) => await p.locator('.lyric-word--current').first().getAttribute('data-cue')
    await expect.poll(async () => await lit(projection)).toBe(await lit(page))

    await expect(page.getByTestId('next-line')).toContainText('Siguiente:')
    if (SHOTS) {
      await page.screenshot({ path: `${SHOTS}/web-operator.png` })
      await projection.screenshot({ path: `${SHOTS}/web-projection.png` })
    }

    // Closing from the operator closes the window.
    const closed = projection.waitForEvent('close')
    await page.getByRole('button', { name: 'Cerrar proyección' }).click()
    await closed
    await expect(page.getByRole('button', { name: 'Abrir proyección' })).toBeVisible()
    await expect(page.getByTestId('stage-preview')).toHaveCount(0)
  })

  test('the end of a hymn holds its last part on the wall, never the list', async ({ page }) => {
    const fast = await serveFastHymn(page.context(), catalogue, 2, 0.3, 1)
    await serveAudio(page, {}, toneMp3(fast.length))
    const projection = await operatorWithProjection(page, fast.hymn)
    const last = partText(fast.hymn, fast.hymn.sequence.at(-1)!)

    await seekTo(page, fast.length - 1.5)
    // One second after the end the operator is back on the list.
    await page.waitForURL('**/online', { timeout: 30_000 })
    await expect(page.getByTestId('result-count')).toBeVisible()
    await expect(stageLines(projection).first()).toHaveText(firstLineOf(last))
    expect(new URL(projection.url()).pathname).toBe('/proyeccion')
    await expect(projection.getByTestId('results')).toHaveCount(0)
    // The list page keeps the control, and it still knows the window is open.
    await expect(page.getByTestId('list-header').getByRole('button', { name: 'Cerrar proyección' })).toBeVisible()
  })

  for (const [view, label, shown] of [
    ['title', 'Mostrar la portada', 'title-card'],
    ['black', 'Pantalla en negro', 'stage-black'],
  ] as const) test(`the end view can be the ${view}`, async ({ page }) => {
    const hymn = pickHymn(catalogue, 2)
    const fast = compressedHymn(hymn, 2, 0.3, 1)
    await serveCatalogue(page.context(), withHymn(catalogue, fast.hymn))
    await serveAudio(page, {}, toneMp3(fast.length))
    const projection = await operatorWithProjection(page, fast.hymn)
    await page.getByRole('button', { name: 'Ajustes de proyección' }).click()
    await page.getByRole('radio', { name: label }).check()
    await page.keyboard.press('Escape')
    await expect(page.getByTestId('stage-settings')).toHaveCount(0)
    expect(new URL(page.url()).pathname).toBe(`/online/${hymn.id}`)
    await seekTo(page, fast.length - 1.5)
    await page.waitForURL('**/online', { timeout: 30_000 })
    await expect(projection.getByTestId(shown)).toBeVisible()
  })

  test('lyrics only: no track at all, the operator steps the parts by hand', async ({ page }) => {
    const hymn = pickHymn(catalogue, 3)
    // Offline and no pack: every track request fails.
    await serveAudio(page, {}, undefined)
    const projection = await operatorWithProjection(page, hymn)
    await page.getByRole('button', { name: 'Solo letra' }).click()
    await expect(page.getByRole('button', { name: 'Solo letra' })).toHaveAttribute('aria-pressed', 'true')
    await expect(page.getByRole('alert')).toHaveCount(0)
    await expect(projection.getByTestId('title-card')).toBeVisible()
    for (const k of [0, 1, 2]) {
      await page.keyboard.press('ArrowRight')
      await expect(stageLines(projection).first()).toHaveText(firstLineOf(partText(hymn, hymn.sequence[k]!)))
    }
    await page.keyboard.press('ArrowLeft')
    await expect(stageLines(projection).first()).toHaveText(firstLineOf(partText(hymn, hymn.sequence[1]!)))
    await expect(page.getByTestId('next-line')).toHaveText(`Siguiente: ${firstLineOf(partText(hymn, hymn.sequence[2]!))}`)
    await page.keyboard.press('Home')
    await expect(projection.getByTestId('title-card')).toBeVisible()
    // No word is lit: nothing times the words.
    await page.keyboard.press('ArrowRight')
    await expect(projection.locator('.lyric-word--current')).toHaveCount(0)

    // Remembered for the next hymn.
    await page.goto(`/online/${catalogue.hymns.find(h => h.id !== hymn.id)!.id}`)
    await expect(page.getByRole('button', { name: 'Solo letra' })).toHaveAttribute('aria-pressed', 'true')
    await expect(page.getByRole('button', { name: 'Reproducir' })).toBeDisabled()
  })

  test('keys are ignored while typing in a field, and "?" lists them', async ({ page }) => {
    const hymn = pickHymn(catalogue, 2)
    await serveAudio(page, {}, toneMp3(60))
    const projection = await operatorWithProjection(page, hymn)
    await page.getByRole('button', { name: 'Pausar' }).click()

    await page.evaluate(() => {
      const input = document.createElement('input')
      input.setAttribute('aria-label', 'campo de prueba')
      document.body.append(input)
    })
    await page.getByLabel('campo de prueba').pressSequentially('bw. ')
    await expect(page.getByLabel('campo de prueba')).toHaveValue('bw. ')
    await expect(page.getByTestId('screen-badge')).toHaveCount(0)
    await expect(projection.getByTestId('stage-black')).toHaveCount(0)
    await page.getByLabel('campo de prueba').blur()

    await page.keyboard.press('?')
    const help = page.getByRole('dialog', { name: 'Atajos de teclado' })
    await expect(help).toBeVisible()
    await expect(help.getByTestId('live-help')).toContainText('Pantalla en negro')
    // Keys go to the dialog while it is open; Esc closes it and the page stays.
    await page.keyboard.press('b')
    await expect(projection.getByTestId('stage-black')).toHaveCount(0)
    await page.keyboard.press('Escape')
    await expect(help).toHaveCount(0)
    expect(new URL(page.url()).pathname).toBe(`/online/${hymn.id}`)

    // Space on a focused control of the bar still plays or pauses, once.
    await page.getByRole('button', { name: 'Repetir Infinito' }).focus()
    await page.keyboard.press(' ')
    await expect.poll(async () => !(await audioState(page)).paused).toBe(true)
    await expect(page.getByRole('button', { name: 'Repetir Infinito' })).toHaveAttribute('aria-pressed', 'false')

    // Esc leaves the hymn page.
    await page.keyboard.press('Escape')
    await page.waitForURL(url => !url.pathname.startsWith(`/online/${hymn.id}`))
  })

  test('the latency offset moves the highlight and is remembered', async ({ page }) => {
    const fast = await serveFastHymn(page.context(), catalogue, 2, 1, 2)
    const hymn = fast.hymn
    await serveAudio(page, {}, toneMp3(60))
    await page.goto(`/online/${hymn.id}`)
    await page.getByRole('button', { name: 'Pausar' }).click()
    // Halfway through the third word.
    const word = fast.cues[2]!
    await seekTo(page, word.start + 0.3)
    await expect(page.locator('.lyric-word--current')).toHaveText(word.text)

    await page.getByRole('button', { name: 'Ajustes de proyección' }).click()
    const slider = page.getByRole('slider', { name: 'Desfase de la letra en milisegundos' })
    await slider.focus()
    for (let i = 0; i < 50; i++) await page.keyboard.press('ArrowRight')
    await expect(page.getByTestId('offset-value')).toHaveText('+500 ms')
    await page.keyboard.press('Escape')
    // 500 ms later in the room: the word before is still lit.
    await expect(page.locator('.lyric-word--current')).toHaveText(fast.cues[1]!.text)

    await page.reload()
    await page.getByRole('button', { name: 'Ajustes de proyección' }).click()
    await expect(page.getByTestId('offset-value')).toHaveText('+500 ms')
    expect(await page.evaluate(() => localStorage.getItem('orvela-desfase-letra-ms'))).toBe('500')
  })

  test('a projection opened from the list shows black until a hymn opens', async ({ page }) => {
    const hymn = pickHymn(catalogue, 2)
    await serveAudio(page, {}, toneMp3(60))
    await page.goto('/online')
    const popup = page.context().waitForEvent('page')
    await page.getByTestId('list-header').getByRole('button', { name: 'Abrir proyección' }).click()
    const projection = await popup
    await expect(projection.getByTestId('stage-black')).toBeVisible()
    await expect(page.getByTestId('list-header').getByRole('button', { name: 'Cerrar proyección' })).toBeVisible()
    await page.goto(`/online/${hymn.id}`)
    await expect(projection.getByTestId('title-card')).toContainText(hymn.title)
  })

  // The window's own scrollbar would stand at its right edge, against the console, and move the
  // list while looking like the console's.
  test('with the console up the list scrolls in its own column, the window and the console not at all', async ({ page }) => {
    await page.setViewportSize({ width: 1366, height: 720 })
    await page.goto('/online')
    await page.evaluate(() => window.scrollTo(0, 300))
    const popup = page.context().waitForEvent('page')
    // Pressed where it stands: a click would scroll the button into view first.
    await page.getByTestId('list-header').getByRole('button', { name: 'Abrir proyección' }).evaluate((b: HTMLElement) => b.click())
    await popup
    const console_ = page.getByTestId('console')
    await expect(console_).toBeVisible()
    const scrolls = () => page.evaluate(() => {
      const column = document.querySelector('.page-column')!
      const dock = document.querySelector('[data-testid=console]')!
      const win = document.scrollingElement!
      return { window: win.scrollHeight - win.clientHeight, column: column.scrollHeight - column.clientHeight, at: column.scrollTop, dock: dock.scrollHeight - dock.clientHeight }
    })
    await expect.poll(scrolls).toMatchObject({ window: 0, dock: 0, at: 300 })
    expect((await scrolls()).column).toBeGreaterThan(1000)
    // The column ends where the console begins.
    const [columnBox, dockBox] = await Promise.all([page.locator('.page-column').boundingBox(), console_.boundingBox()])
    expect(columnBox!.x + columnBox!.width).toBeLessThanOrEqual(dockBox!.x + 0.5)

    // Closed, the window scrolls again, from where the column stood.
    await page.locator('.page-column').evaluate((c) => { c.scrollTop = 500 })
    await console_.getByRole('button', { name: 'Cerrar proyección' }).evaluate((b: HTMLElement) => b.click())
    await expect(console_).toHaveCount(0)
    await expect.poll(() => page.evaluate(() => window.scrollY)).toBe(500)
  })
})
