// Two Bibles side by side in the real window on a two-monitor desktop: Debian's Reina-Valera 1909
// and a small English module of the user's own in ~/.sword (made with SWORD's imp2vs, as a church
// installs one it was given). "Comparar con …" puts both beside each other on the operator's screen
// and, with the projection open, each verse in both versions on the wall.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg } from './driver.mjs'
import { KEY, wallPage } from './wall-page.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-bible-compare'
const RV_16 = 'Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna.'
const KJV = {
  'John 3:16': 'For God so loved the world, that he gave his only begotten Son, that whosoever believeth in him should not perish, but have everlasting life.',
  'John 3:17': 'For God sent not his Son into the world to condemn the world; but that the world through him might be saved.',
}

const xdg = makeXdg()
let app
let page

/** The user's own module in ~/.sword: a plain-text RawText Bible of two verses. */
function installUserBible(home) {
  const sword = join(home, '.sword')
  const data = join(sword, 'modules/texts/rawtext/kjvprueba')
  mkdirSync(data, { recursive: true })
  mkdirSync(join(sword, 'mods.d'), { recursive: true })
  const imp = join(home, 'kjv.imp')
  writeFileSync(imp, Object.entries(KJV).map(([key, text]) => `$$$${key}\n${text}\n`).join(''))
  execFileSync('imp2vs', [imp, '-o', data], { stdio: 'ignore' })
  writeFileSync(join(sword, 'mods.d/kjvprueba.conf'), [
    '[KJVPrueba]', 'DataPath=./modules/texts/rawtext/kjvprueba/', 'ModDrv=RawText', 'Encoding=UTF-8',
    'SourceType=Plain', 'Lang=en', 'Description=King James Version', 'Abbreviation=KJV', 'Versification=KJV', '',
  ].join('\n'))
}

/** The texts of each verse on the operator's list, in order: [[RV, KJV], ...]. */
const verseTexts = () => app.run(() => [...document.querySelectorAll('[data-testid=passage-verse]')]
  .map(v => [...v.querySelectorAll('[data-testid=verse-text]')].map(t => t.textContent.trim()))).then(out => out.v)

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  installUserBible(xdg.home)
  app = await new Desktop({ xdg, twoScreens: true }).start()
  page = wallPage(app)
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  app?.cleanup()
})

test('a Bible of the user\'s own in ~/.sword is listed after the Spanish one Debian installed', async () => {
  const listed = await app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), 'list_bibles', {})
  assert.ok(listed.ok, JSON.stringify(listed))
  assert.deepEqual(listed.v.map(b => [b.id, b.abbreviation, b.language, b.problem]),
    [['spaRV1909eb', 'RV1909', 'es', null], ['KJVPrueba', 'KJV', 'en', null]])
})

test('"Comparar con KJV" shows both versions verse by verse, on the operator\'s screen and on the wall', async () => {
  await page.search('Juan 3:16-17')
  await app.waitFor(() => document.querySelectorAll('[data-testid=passage-verse]').length === 2, { timeout: 30_000 })
  await page.click('[data-testid=compare]')
  await app.click('//*[@role="menuitemcheckbox"][contains(., "KJV · King James Version")]', 'xpath')
  await app.waitFor(() => location.search.includes('comparar=KJVPrueba')
    && document.querySelectorAll('[data-testid=passage-verse]')[0]?.querySelectorAll('[data-testid=verse-text]').length === 2, { timeout: 30_000 })
  assert.deepEqual((await verseTexts())[0], [RV_16, KJV['John 3:16']])
  assert.equal((await verseTexts())[1][1], KJV['John 3:17'])
  assert.equal((await app.run(() => document.querySelector('[data-testid=passage-version]').textContent.trim())).v, 'Reina Valera 1909 · King James Version')

  // With the projection open, the console takes the compared passage live: title card, then Right.
  await app.waitFor(() => !document.querySelector('[role=menu]'))
  await page.click('[data-testid=control-bar] [data-testid=projection-toggle]')
  await app.waitFor(() => !!document.querySelector('[data-testid=console]'), { timeout: 30_000 })
  await page.wallShows(() => document.querySelector('[data-testid=title-card]')?.textContent.includes('Juan 3:16-17'), 'the title card')
  await app.run(() => document.activeElement?.blur())
  await page.press(KEY.right)
  const words = await page.wallShows(() => {
    const text = document.querySelector('[data-testid=lyric-block]')?.textContent ?? ''
    return text.includes('For God so loved') && text
  }, 'the first verse in both versions')
  assert.match(words, /¹⁶ Porque de tal manera amó Dios/)
  assert.match(words, /¹⁶ For God so loved the world/)
  const caption = await page.wallShows(() => document.querySelector('[data-testid=part-caption]')?.textContent.trim(), 'the caption')
  assert.equal(caption, 'Juan 3:16 · RV1909 · KJV')

  const file = join(SHOTS, 'pared-comparar.png')
  await page.shootWall(file)
  const read = execFileSync('tesseract', [file, '-', '-l', 'spa'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).replace(/\s+/g, ' ')
  assert.match(read, /manera am[oó] Dios/, read)
  assert.match(read, /God so loved/, read)
  await app.screenshot(join(SHOTS, 'consola-comparar.png'))
})
