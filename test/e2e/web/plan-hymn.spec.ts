// Today's service plan on the hymn page: adding from the page, the order on the list, the previous
// and next hymn, the end of a planned hymn, and verses left out while the track plays through.
import { expect as baseExpect, test, type Page } from '@playwright/test'
import {
  compressedHymn, loadCatalogue, partText, serveAudio, serveCatalogue, serveSrt, toneMp3, withHymn,
  type Catalogue, type Hymn,
} from './fixtures/hymnPage'
import { pageTimersPast } from './fixtures/settle'

const expect = baseExpect.configure({ timeout: 20_000 })
test.describe.configure({ timeout: 150_000 })
test.use({ serviceWorkers: 'block' })

// Plans are seeded as the program before kept them (first format) and read back as kept now.
const FIRST_KEY = 'orvela-culto-v1'
const KEY = 'orvela-culto-v2'
const SHOTS = process.env.ORVELA_SHOTS_DIR
const plan = (page: Page) => page.getByRole('region', { name: 'Orden del culto' })
const planNumbers = (page: Page) => plan(page).getByRole('listitem').evaluateAll(items =>
  items.map(li => Number((li as HTMLElement).dataset.entry)))
const controls = (page: Page) => page.getByTestId('control-bar')

let catalogue: Catalogue
test.beforeAll(async ({ request }) => {
  catalogue = await loadCatalogue(request)
})

const verseOf = (hymn: Hymn, step: number) => hymn.verses.find(v => v.id === hymn.sequence[step]!.verseId)!.number

/** A hymn sung verse, refrain, verse, refrain, verse, refrain, every part with words. */
function versesWithRefrain(): Hymn {
  const found = catalogue.hymns.find(h => h.sequence.length === 6
    && h.sequence.map((_, k) => verseOf(h, k)).join(',') === '1,0,2,0,3,0'
    && h.sequence.every(s => partText(h, s).trim().length > 0))
  if (!found) throw new Error('no hymn sung 1,0,2,0,3,0')
  return found
}

function entry(hymn: Pick<Hymn, 'id' | 'number' | 'title'>, over: Record<string, unknown> = {}) {
  return { id: hymn.id, number: hymn.number, title: hymn.title, rendition: 'cantado', skip: [], repeatRefrain: false, ...over }
}
/** The same entry as this program keeps it. */
function kept(hymn: Pick<Hymn, 'id' | 'number' | 'title'>, over: Record<string, unknown> = {}) {
  return { item: { kind: 'hymn', id: String(hymn.id) }, label: String(hymn.number), title: hymn.title, rendition: 'cantado', skip: [], repeatRefrain: false, ...over }
}

async function storePlan(page: Page, entries: unknown[]) {
  await page.evaluate(([key, value]) => localStorage.setItem(key, value),
    [FIRST_KEY, JSON.stringify({ format: 'orvela-culto', version: 1, entries })] as const)
}

test('hymns added from their pages: order on the list, kept after a reload, previous and next from the page', async ({ page }) => {
  await serveAudio(page, {}, toneMp3(30))
  const [a, b] = [catalogue.hymns.find(h => h.id === 6)!, catalogue.hymns.find(h => h.id === 219)!]
  await page.goto('/online')
  for (const hymn of [a, b]) {
    await page.goto(`/online/${hymn.id}`)
    const add = controls(page).getByRole('button', { name: 'Añadir al culto', exact: true })
    await add.click()
    await expect(controls(page).getByRole('button', { name: 'Quitar del culto', exact: true })).toBeVisible()
  }
  // Planned: the page shows its place and the way back and forth.
  await expect(page.getByTestId('plan-position')).toHaveText('2 de 2')
  await expect(controls(page).getByRole('button', { name: 'Siguiente himno', exact: true })).toBeDisabled()

  await page.goto('/online')
  await expect.poll(() => planNumbers(page)).toEqual([6, 219])
  await expect(plan(page).getByRole('listitem').first()).toContainText(a.title)
  await page.reload()
  await expect.poll(() => planNumbers(page)).toEqual([6, 219])
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/web-plan-list.png` })

  // The second hymn is to be played instrumental.
  const second = plan(page).locator(`li[data-entry="${b.id}"]`)
  await second.getByRole('button', { name: `Pista del himno ${b.number}: Cantado` }).click()
  await page.getByRole('menuitemcheckbox', { name: 'Instrumental' }).click()
  await expect(second.getByRole('button', { name: `Pista del himno ${b.number}: Instrumental` })).toBeVisible()
  await expect.poll(() => page.evaluate(key => JSON.parse(localStorage.getItem(key)!).entries[1].rendition, KEY)).toBe('instrumental')

  await plan(page).getByRole('link', { name: new RegExp(`^6 `) }).click()
  await page.waitForURL('**/online/6')
  await expect(page.getByTestId('plan-position')).toHaveText('1 de 2')
  await expect(controls(page).getByRole('button', { name: 'Himno anterior', exact: true })).toBeDisabled()
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/web-planned-hymn.png` })
  await controls(page).getByRole('button', { name: 'Siguiente himno', exact: true }).click()
  await page.waitForURL('**/online/219')
  await expect(page.getByTestId('plan-position')).toHaveText('2 de 2')
  await expect(page.getByRole('button', { name: 'Instr.' })).toHaveAttribute('aria-pressed', 'true')

  // The keys: P goes back, N forward, both listed in the help; "Volver" still leads to the list.
  await page.keyboard.press('?')
  const help = page.getByRole('dialog', { name: 'Atajos de teclado' })
  await expect(help.getByTestId('live-help')).toContainText('Himno anterior del orden del culto')
  await expect(help.getByTestId('live-help')).toContainText('Siguiente himno del orden del culto')
  await page.keyboard.press('Escape')
  await expect(help).toHaveCount(0)
  await page.keyboard.press('p')
  await page.waitForURL('**/online/6')
  await expect(page.getByTestId('plan-position')).toHaveText('1 de 2')
  await page.keyboard.press('n')
  await page.waitForURL('**/online/219')
  // Each hymn keeps its own rendition, however often the plan is walked.
  await expect(page.getByRole('button', { name: 'Instr.' })).toHaveAttribute('aria-pressed', 'true')
  expect(await page.evaluate(key => JSON.parse(localStorage.getItem(key)!).entries.map((e: { rendition: string }) => e.rendition), KEY))
    .toEqual(['cantado', 'instrumental'])
  // A rendition picked on the page becomes the plan's.
  await page.getByRole('button', { name: 'Cantado' }).click()
  await expect.poll(() => page.evaluate(key => JSON.parse(localStorage.getItem(key)!).entries[1].rendition, KEY)).toBe('cantado')
  await controls(page).getByRole('button', { name: 'Volver', exact: true }).click()
  await page.waitForURL('**/online')

  // Removing from the page takes the place away.
  await page.goto('/online/219')
  await controls(page).getByRole('button', { name: 'Quitar del culto', exact: true }).click()
  await expect(page.getByTestId('plan-position')).toHaveCount(0)
  await expect(controls(page).getByRole('button', { name: 'Siguiente himno', exact: true })).toHaveCount(0)
})

test('walking the plan leaves the remembered rendition alone; a pick outside the plan changes it', async ({ page }) => {
  await serveAudio(page, {}, toneMp3(30))
  const [a, b, free] = [6, 219, 12].map(id => catalogue.hymns.find(h => h.id === id)!) as [Hymn, Hymn, Hymn]
  const pressed = (name: string) => expect(controls(page).getByRole('button', { name, exact: true })).toHaveAttribute('aria-pressed', 'true')
  const remembered = () => page.evaluate(() => localStorage.getItem('orvela-modo'))
  await page.goto('/online')
  await storePlan(page, [entry(a, { rendition: 'instrumental' }), entry(b)])

  await page.goto(`/online/${a.id}`)
  await pressed('Instr.')
  await page.keyboard.press('n')
  await page.waitForURL(`**/online/${b.id}`)
  await pressed('Cantado')
  // Picked on a planned hymn: the plan's choice, not the user's.
  await controls(page).getByRole('button', { name: 'Instr.', exact: true }).click()
  await expect.poll(() => page.evaluate(key => JSON.parse(localStorage.getItem(key)!).entries.map((e: { rendition: string }) => e.rendition), KEY))
    .toEqual(['instrumental', 'instrumental'])
  expect(await remembered()).toBeNull()

  // A hymn outside the plan plays what the user chose before the plan, and a pick there is remembered.
  await page.goto(`/online/${free.id}`)
  await pressed('Cantado')
  await controls(page).getByRole('button', { name: 'Instr.', exact: true }).click()
  await expect.poll(remembered).toBe('instrumental')
})

test('verses are chosen on the list, and only where the hymn has timed parts', async ({ page }) => {
  const hymn = versesWithRefrain()
  const untimed = { ...catalogue.hymns.find(h => h.id !== hymn.id && h.verses.length > 2)!, hasSrt: false }
  await serveCatalogue(page, withHymn(catalogue, untimed))
  await page.goto('/online')
  await storePlan(page, [entry(hymn), entry(untimed)])
  await page.reload()
  await expect.poll(() => planNumbers(page)).toEqual([hymn.id, untimed.id])

  const rows = plan(page).getByRole('listitem')
  await expect(rows.nth(1).getByTestId('plan-verses')).toHaveCount(0)
  await rows.first().getByTestId('plan-verses').click()
  const chooser = page.getByTestId(`plan-verses-${hymn.id}`)
  await chooser.getByRole('checkbox', { name: 'Estrofa 2' }).click()
  await chooser.getByRole('checkbox', { name: 'Repetir el último coro' }).click()
  await expect.poll(() => page.evaluate(key => JSON.parse(localStorage.getItem(key)!).entries[0], KEY))
    .toEqual(kept(hymn, { skip: [2], repeatRefrain: true }))
  await page.keyboard.press('Escape')
  await expect(rows.first().getByTestId('plan-verses')).toContainText('Estrofas 1, 3 · último coro dos veces')
  if (SHOTS) await page.screenshot({ path: `${SHOTS}/web-plan-verses.png` })
})

interface Frame { page: string, stage: string, t: number }

test.describe('a planned hymn played through with verses left out', () => {
  for (const skip of [2, 3]) {
    test(`verse ${skip} is never on screen or in the projection, and the end offers the next hymn`, async ({ page }) => {
      const source = versesWithRefrain()
      const fixture = compressedHymn(source, 6, 0.2, 1.5)
      const hymn = fixture.hymn
      const next = catalogue.hymns.find(h => h.id !== hymn.id && h.id > 1)!
      await serveCatalogue(page.context(), withHymn(catalogue, hymn))
      await serveSrt(page.context(), hymn.id, fixture.cues)
      await serveAudio(page, {}, toneMp3(fixture.length))

      // Every state of the stage in both windows (each change, and every frame where frames run):
      // what the stage says and where the track is.
      await page.context().addInitScript(() => {
        const frames: { page: string, stage: string, t: number }[] = []
        ;(window as unknown as { frames_: typeof frames }).frames_ = frames
        const record = () => {
          const stage = document.querySelector('[data-testid="stage-screen"]')?.textContent?.replace(/\s+/g, ' ').trim() ?? ''
          const audio = document.querySelector('audio')
          frames.push({ page: location.pathname, stage, t: audio ? audio.currentTime : -1 })
        }
        new MutationObserver(record).observe(document, { subtree: true, childList: true, characterData: true, attributes: true })
        const loop = () => {
          record()
          requestAnimationFrame(loop)
        }
        requestAnimationFrame(loop)
      })

      // The hymn's page stays the stage beside the projection ("Abrir en vivo directamente").
      await page.addInitScript(() => localStorage.setItem('orvela-en-vivo-directo', '1'))
      await page.goto('/online')
      await storePlan(page, [entry(hymn, { skip: [skip] }), entry(next)])
      // The projection as a second window of the site (a popup keeps the blank page's window,
      // where nothing can watch the stage from its start).
      const projection = await page.context().newPage()
      await projection.goto('/proyeccion')
      await page.goto(`/online/${hymn.id}`)
      await expect(page.getByRole('button', { name: 'Cerrar proyección' })).toBeVisible()

      const offer = page.getByTestId('plan-next-offer')
      await expect(offer).toBeVisible({ timeout: 90_000 })
      await expect(offer.getByRole('button', { name: `Abrir el himno ${next.number}: ${next.title}` })).toBeFocused()
      if (SHOTS) await page.screenshot({ path: `${SHOTS}/web-plan-end-skip-${skip}.png` })
      // The page stays on the hymn: past the second after the end at which it would have left.
      await pageTimersPast(page, 1500)
      expect(new URL(page.url()).pathname).toBe(`/online/${hymn.id}`)

      const frames = [
        ...await page.evaluate(() => (window as unknown as { frames_: Frame[] }).frames_),
        ...await projection.evaluate(() => (window as unknown as { frames_: Frame[] }).frames_),
      ].filter(f => f.page !== '/online')
      const wordsOf = (k: number) => fixture.cues.filter(c => c.start >= hymn.sequence[k]!.timestamp
        && c.start < (hymn.sequence[k + 1]?.timestamp ?? Number.POSITIVE_INFINITY))
      const lineOf = (k: number) => wordsOf(k).slice(0, 4).map(c => c.text).join(' ')
      const skippedStep = hymn.sequence.findIndex((_, k) => verseOf(hymn, k) === skip)
      const keptSteps = hymn.sequence.map((_, k) => k).filter(k => verseOf(hymn, k) > 0 && verseOf(hymn, k) !== skip)

      for (const where of ['/online/' + hymn.id, '/proyeccion']) {
        const seen = frames.filter(f => f.page === where)
        expect(seen.length, JSON.stringify([...new Set(frames.map(f => f.page))])).toBeGreaterThan(0)
        expect(seen.filter(f => f.stage.includes(lineOf(skippedStep)))).toEqual([])
        for (const k of keptSteps) expect(seen.some(f => f.stage.includes(lineOf(k))), `${where} sang step ${k}`).toBe(true)
      }
      // The sound left the verse too: the track never played well inside it.
      const words = wordsOf(skippedStep)
      const inside = frames.filter(f => f.page !== '/proyeccion' && f.t > words[1]!.start && f.t < words.at(-1)!.start)
      expect(inside).toEqual([])

      await offer.getByRole('button', { name: `Abrir el himno ${next.number}: ${next.title}` }).click()
      await page.waitForURL(`**/online/${next.id}`)
      await expect(page.getByTestId('plan-position')).toHaveText('2 de 2')
    })
  }
})

test('at the end of the last planned hymn the page stays and says the plan is over', async ({ page }) => {
  const fixture = compressedHymn(versesWithRefrain(), 1, 0.2, 1)
  await serveCatalogue(page, withHymn(catalogue, fixture.hymn))
  await serveSrt(page, fixture.hymn.id, fixture.cues)
  await serveAudio(page, {}, toneMp3(fixture.length))
  await page.goto('/online')
  await storePlan(page, [entry(fixture.hymn)])
  await page.goto(`/online/${fixture.hymn.id}`)

  const offer = page.getByTestId('plan-next-offer')
  await expect(offer).toContainText('Fin del orden del culto', { timeout: 60_000 })
  await pageTimersPast(page, 1500)
  expect(new URL(page.url()).pathname).toBe(`/online/${fixture.hymn.id}`)
  await offer.getByRole('link', { name: 'Volver a la lista' }).click()
  await page.waitForURL('**/online')
})
