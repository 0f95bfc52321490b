// The Bible reading in the real window on a two-monitor desktop, from Debian's own Reina-Valera
// 1909 (sword-text-sparv) read with SWORD: "Juan 3:16" and Enter in the search bar open the
// passage; in the service plan between two hymns, N moves through all three; with the projection
// open the passage goes live on the second monitor and Right steps it there.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg } from './driver.mjs'
import { KEY, wallPage } from './wall-page.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-bible'
const JOHN_3_16 = 'Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna.'

const xdg = makeXdg()
let app
let page

const host = (command, args) => app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), command, args)

/** Where the operator is, and what the plan's place on the page says. */
const where = () => app.run(() => ({
  at: location.pathname + location.search,
  position: document.querySelector('[data-testid=plan-position]')?.textContent.trim() ?? '',
})).then(out => out.v)

async function at(path, position = null) {
  return await app.waitFor((p, pos) => location.pathname + location.search === p
    && (pos === null || document.querySelector('[data-testid=plan-position]')?.textContent.trim() === pos), {
    timeout: 30_000, args: [path, position],
    describe: () => ({ at: location.pathname + location.search, position: document.querySelector('[data-testid=plan-position]')?.textContent.trim() }),
  })
}

/** The text typed into the search bar and Enter pressed at once, as an operator in a hurry does. */
async function search(text) {
  const id = await app.find('#searchHymn')
  await app.sessionRequest('POST', `/element/${id}/clear`, {})
  await app.sessionRequest('POST', `/element/${id}/value`, { text: `${text}${KEY.enter}` })
}

/** Esc on an item's page goes back to the list, as the live keys have it. */
async function backToList() {
  await page.press(KEY.escape)
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 30_000 })
}

async function addToPlan() {
  await page.click('[data-testid=plan-toggle]')
}

/** The text tesseract reads on the projector, from a picture kept in SHOTS. */
async function readWall(name) {
  const file = join(SHOTS, `${name}.png`)
  await page.shootWall(file)
  return execFileSync('tesseract', [file, '-', '-l', 'spa'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).replace(/\s+/g, ' ')
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  app = await new Desktop({ xdg, twoScreens: true }).start()
  page = wallPage(app)
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  app?.cleanup()
})

test('the host lists the RV1909 that Debian installed', async () => {
  const listed = await host('list_bibles', {})
  assert.ok(listed.ok, JSON.stringify(listed))
  assert.deepEqual(listed.v.find(b => b.id === 'spaRV1909eb'),
    { id: 'spaRV1909eb', abbreviation: 'RV1909', name: 'Reina Valera 1909', language: 'es', problem: null })
})

test('"Juan 3:16" and Enter in the search bar open the passage', async () => {
  // Entered with the reference: the reference parser comes on the way.
  await search('Juan 3:16')
  const shown = await app.waitFor(() => location.pathname === '/biblia'
    && document.querySelector('[data-testid=passage-verse] [data-testid=verse-text]')?.textContent.trim(), { timeout: 30_000 })
  assert.equal(shown, JOHN_3_16)
  assert.deepEqual(await where(), { at: '/biblia?pasaje=John.3.16', position: '' })
  assert.equal((await app.run(() => document.querySelector('[data-testid=passage-version]').textContent.trim())).v, 'Reina Valera 1909')
})

test('between two hymns in the plan, N goes from the first hymn to the passage and on to the second', async () => {
  // The plan is built as an operator does: each item added from its own page.
  await backToList()
  await search('219')
  await at('/online/219')
  await addToPlan()
  await backToList()
  await search('Juan 3:16')
  await at('/biblia?pasaje=John.3.16')
  await addToPlan()
  await app.waitFor(() => document.querySelector('[data-testid=plan-toggle]')?.textContent.includes('Quitar del culto'))
  await backToList()
  await search('42')
  await at('/online/42')
  await addToPlan()
  await backToList()

  await search('219')
  await at('/online/219', '1 de 3')
  await page.press('n')
  await at('/biblia?pasaje=John.3.16', '2 de 3')
  await page.press('n')
  await at('/online/42', '3 de 3')
  await page.press('p')
  await at('/biblia?pasaje=John.3.16', '2 de 3')
})

test('with the projection open the passage goes live on the second monitor, and Right steps it there', async () => {
  await app.waitFor(() => !!document.querySelector('[data-testid=passage-verse]'))
  await page.click('[data-testid=control-bar] [data-testid=projection-toggle]')
  // The console takes the passage live where it stood: its title card, then its verse on Right.
  await app.waitFor(() => !!document.querySelector('[data-testid=console]'), { timeout: 30_000 })
  await page.wallShows(() => document.querySelector('[data-testid=title-card]')?.textContent.includes('Juan 3:16'), 'the title card')
  await app.run(() => document.activeElement?.blur())
  await page.press(KEY.right)
  await page.wallShows(() => document.querySelector('[data-testid=lyric-block]')?.textContent.includes('Porque de tal manera amó Dios'), 'the verse')
  const caption = await page.wallShows(() => document.querySelector('[data-testid=part-caption]')?.textContent.trim(), 'the caption')
  assert.equal(caption, 'Juan 3:16 · RV1909')
  const read = await readWall('pared-juan-3-16')
  assert.match(read, /manera am[oó] Dios/, read)
  assert.match(read, /Juan 3:16/, read)
  await app.screenshot(join(SHOTS, 'consola-juan-3-16.png'))

  await page.press('b')
  await page.wallShows(() => !!document.querySelector('[data-testid=stage-black]'), 'black')
  await page.press('b')
  await page.wallShows(() => !!document.querySelector('[data-testid=lyric-block]'), 'the words again')
})
