// The church's own songs in the web build: typed in the editor, imported from another program's
// files, kept in this browser's IndexedDB, exported as one ZIP and imported whole into a fresh
// profile; a title already there is asked about.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { expect as baseExpect, test, type Page } from '@playwright/test'
import { strToU8, unzipSync, zipSync } from 'fflate'
import { toneMp3 } from './fixtures/hymnPage'
import { pageTimersPast } from './fixtures/settle'

const expect = baseExpect.configure({ timeout: 15_000 })

const OPENLYRICS = `<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8">
  <properties><titles><title>Cuán grande es Él</title></titles><authors><author>Carl Boberg</author></authors>
  <verseOrder>v1 c</verseOrder></properties>
  <lyrics>
    <verse name="v1"><lines>Señor, mi Dios,<br/>al contemplar los cielos</lines></verse>
    <verse name="c"><lines>Mi corazón entona la canción</lines></verse>
  </lyrics>
</song>`

function fixtures(): { dir: string, xml: string, zip: string } {
  const dir = mkdtempSync(join(tmpdir(), 'cantos-'))
  const xml = join(dir, 'cuan grande.xml')
  writeFileSync(xml, OPENLYRICS)
  const zip = join(dir, 'coros.zip')
  writeFileSync(zip, zipSync({
    'coros/Alabaré.cho': strToU8('{title: Alabaré}\n{soc}\n[D]Alabaré, alabaré\n{eoc}\nJuan vio el [A]número\n'),
    'coros/roto.xml': strToU8('<song><properties>'),
  }))
  return { dir, xml, zip }
}

async function importFiles(page: Page, files: string[]) {
  const chooser = page.waitForEvent('filechooser')
  await page.getByRole('button', { name: 'Importar cantos' }).click()
  await (await chooser).setFiles(files)
}

const list = (page: Page) => page.getByRole('list', { name: 'Cantos propios' })

test('songs typed and imported survive an export and an import into a fresh profile', async ({ page, browser }) => {
  const { dir, xml, zip } = fixtures()
  await page.goto('/cantos')
  await expect(page.getByRole('heading', { name: 'Cantos propios' })).toBeVisible()
  await expect(page.getByTestId('web-copy-note')).toContainText('Exportar todos')

  await page.getByRole('button', { name: 'Nuevo canto' }).click()
  const editor = page.getByRole('form', { name: 'Editor del canto' })
  await editor.getByLabel('Título').fill('Dios es amor')
  await editor.getByLabel('Autor').fill('Coro de jóvenes')
  await editor.getByLabel('Derechos').fill('CCLI 12345')
  await editor.getByLabel('Letra').fill('Dios es amor\ny en amor vive\n\nCoro:\nAleluya, aleluya\n\nEl que ama\nconoce a Dios')
  await editor.getByRole('button', { name: 'Coro tras cada estrofa' }).click()
  await expect(editor.getByRole('list', { name: 'Orden en que se canta' }).getByRole('listitem')).toHaveText(['Estrofa 1', 'Coro', 'Estrofa 2', 'Coro'])
  await editor.getByRole('button', { name: 'Guardar' }).click()
  await expect(list(page).getByRole('button')).toHaveCount(1)

  await importFiles(page, [xml, zip])
  await expect(page.getByTestId('import-report')).toContainText('Se importaron 2 cantos.')
  await expect(page.getByTestId('import-report')).toContainText('«coros.zip» › «roto.xml»: el XML está mal formado')
  await expect(list(page).getByRole('button')).toHaveCount(3)

  // Kept in this browser: there after a reload.
  await page.reload()
  await expect(list(page).getByRole('button')).toHaveCount(3)
  await page.getByLabel('Filtrar cantos').fill('corazon')
  await expect(list(page).getByRole('button')).toHaveText([/Cuán grande es Él/])
  await page.getByLabel('Filtrar cantos').fill('')

  // A title already there is asked about.
  await importFiles(page, [xml])
  await expect(page.getByText('Ya hay un canto titulado')).toBeVisible()
  await page.getByRole('button', { name: 'Omitir' }).click()
  await expect(page.getByTestId('import-report')).toContainText('Se importaron 0 cantos.')

  const downloading = page.waitForEvent('download')
  await page.getByRole('button', { name: 'Exportar todos' }).click()
  const exported = join(dir, (await downloading).suggestedFilename())
  await (await downloading).saveAs(exported)
  const names = Object.keys(unzipSync(readFileSync(exported))).sort()
  expect(names).toEqual(['Alabaré.xml', 'Cuán grande es Él.xml', 'Dios es amor.xml'])

  const fresh = await browser.newContext()
  const other = await fresh.newPage()
  await other.goto('/cantos')
  await expect(other.getByText('Aún no hay cantos propios.')).toBeVisible()
  await importFiles(other, [exported])
  await expect(other.getByTestId('import-report')).toContainText('Se importaron 3 cantos.')
  await expect(list(other).getByRole('button')).toHaveCount(3)
  await list(other).getByRole('button', { name: /Dios es amor/ }).click()
  const copy = other.getByRole('form', { name: 'Editor del canto' })
  await expect(copy.getByLabel('Autor')).toHaveValue('Coro de jóvenes')
  await expect(copy.getByLabel('Derechos')).toHaveValue('CCLI 12345')
  await expect(copy.getByLabel('Letra')).toHaveValue('Estrofa 1\nDios es amor\ny en amor vive\n\nCoro\nAleluya, aleluya\n\nEstrofa 2\nEl que ama\nconoce a Dios')
  await expect(copy.getByRole('list', { name: 'Orden en que se canta' }).getByRole('listitem')).toHaveText(['Estrofa 1', 'Coro', 'Estrofa 2', 'Coro'])
  await fresh.close()
})

test('a deleted song comes back with "Deshacer"', async ({ page }) => {
  await page.goto('/cantos')
  await page.getByRole('button', { name: 'Nuevo canto' }).click()
  const editor = page.getByRole('form', { name: 'Editor del canto' })
  await editor.getByLabel('Título').fill('Para borrar')
  await editor.getByLabel('Letra').fill('Una línea')
  await editor.getByRole('button', { name: 'Guardar' }).click()
  await list(page).getByRole('button', { name: /Para borrar/ }).click()
  await page.getByRole('form', { name: 'Editor del canto' }).getByRole('button', { name: 'Eliminar' }).click()
  await page.getByRole('alertdialog', { name: 'Eliminar canto' }).getByRole('button', { name: 'Eliminar' }).click()
  await expect(page.getByText('Aún no hay cantos propios.')).toBeVisible()
  await page.getByRole('button', { name: 'Deshacer' }).click()
  await expect(list(page).getByRole('button', { name: /Para borrar/ })).toBeVisible()
  await page.reload()
  await expect(list(page).getByRole('button', { name: /Para borrar/ })).toBeVisible()
})

test('an own song is found by the list search, marked "Propio", shown on the stage and planned', async ({ page }) => {
  const { xml } = fixtures()
  await page.goto('/cantos')
  await importFiles(page, [xml])
  await expect(page.getByTestId('import-report')).toContainText('Se importó 1 canto.')

  await page.goto('/online')
  await page.locator('#searchHymn').fill('corazón entona')
  const hit = page.getByTestId('song-result')
  await expect(hit).toContainText('Propio')
  await expect(hit).toContainText('Cuán grande es Él')
  await expect(page.getByTestId('results').getByRole('listitem').first()).toHaveAttribute('data-testid', 'song-result')
  await expect(page.getByTestId('result-count')).toHaveText(/^Encontramos (\d+ himnos? y )?1 canto propio$/)
  await hit.getByRole('link').click()

  await expect(page).toHaveURL(/\/cantos\/canto\?id=/)
  await expect(page.getByTestId('title-card')).toContainText('Cuán grande es Él')
  await page.keyboard.press('ArrowRight')
  await expect(page.getByTestId('lyric-block')).toContainText('al contemplar los cielos')
  await page.keyboard.press('ArrowRight')
  await expect(page.getByTestId('lyric-block')).toContainText('Mi corazón entona la canción')

  await page.getByRole('button', { name: 'Añadir al culto' }).click()
  await expect(page.getByRole('button', { name: 'Quitar del culto' })).toBeVisible()
  await page.goto('/online')
  await expect(page.getByText('Cuán grande es Él').first()).toBeVisible()
  // Shown on its page, the song is among the recent items, and opens from there.
  const recent = page.getByRole('region', { name: 'Recientes' }).getByRole('link').first()
  await expect(recent).toContainText('Propio')
  await expect(recent).toContainText('Cuán grande es Él')
  await expect(recent).toHaveAttribute('href', /\/cantos\/canto\?id=/)
  await page.reload()
  await expect(page.getByText('Se quitaron del orden del culto')).toHaveCount(0)

  // On the printed order, marked as on the list, with the line it starts with.
  await page.goto('/orden-del-culto')
  const printed = page.getByTestId('print-entries').getByRole('listitem')
  await expect(printed).toHaveCount(1)
  await expect(printed).toContainText('Propio')
  await expect(printed).toContainText('Cuán grande es Él')
  await expect(printed).toContainText('Señor, mi Dios,')

  // Deleted from the library, it leaves the recent items; a hymn played before stays.
  await page.evaluate(() => {
    const list = JSON.parse(localStorage.getItem('orvela_recent_hymns_v1') ?? '[]') as unknown[]
    localStorage.setItem('orvela_recent_hymns_v1', JSON.stringify([...list, { id: 1, number: 1, title: 'Himno de antes', playedAt: Date.now() - 60_000 }]))
  })
  await page.goto('/cantos')
  await list(page).getByRole('button', { name: /Cuán grande es Él/ }).click()
  await page.getByRole('form', { name: 'Editor del canto' }).getByRole('button', { name: 'Eliminar' }).click()
  await page.getByRole('alertdialog', { name: 'Eliminar canto' }).getByRole('button', { name: 'Eliminar' }).click()
  await expect(page.getByText('Aún no hay cantos propios.')).toBeVisible()
  await page.goto('/online')
  await expect(page.getByRole('region', { name: 'Recientes' }).getByRole('link')).toHaveText([/Himno de antes/])
  await expect(page.getByTestId('service-plan').getByRole('alert')).toContainText('Se quitaron del orden del culto porque no están en los cantos propios: «Cuán grande es Él».')
})

// A song that sings its second verse twice; its recording, when it has one, a second long.
const REPEATED = `<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8">
  <properties><titles><title>Canto breve</title></titles><verseOrder>v1 v2 c v2</verseOrder></properties>
  <lyrics>
    <verse name="v1"><lines>Primera estrofa breve</lines></verse>
    <verse name="v2"><lines>Segunda estrofa breve</lines></verse>
    <verse name="c"><lines>Coro breve</lines></verse>
  </lyrics>
</song>`

/** Imports that song (with its recording, or stepped by hand without one) and opens its page. */
async function importShortSong(page: Page, { recording = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'cantos-'))
  const zip = join(dir, 'breve.zip')
  writeFileSync(zip, zipSync({ 'Canto breve.xml': strToU8(REPEATED), ...(recording ? { 'Canto breve.mp3': toneMp3(1) } : {}) }))
  await page.goto('/cantos')
  await importFiles(page, [zip])
  await expect(page.getByTestId('import-report')).toContainText('Se importó 1 canto.')
  await page.getByRole('link', { name: 'Presentar Canto breve' }).click()
  await expect(page).toHaveURL(/\/cantos\/canto\?id=/)
  await expect(page.getByTestId('title-card')).toContainText('Canto breve')
}

test('a planned song\'s recording over, its page offers the plan\'s next item, as a hymn\'s does; N goes there', async ({ page }) => {
  await importShortSong(page, { recording: true })
  await page.getByRole('button', { name: 'Añadir al culto' }).click()
  await page.goto('/online/219')
  await page.getByTestId('control-bar').getByRole('button', { name: 'Añadir al culto', exact: true }).click()
  await page.goBack()
  await expect(page.getByTestId('plan-position')).toHaveText('1 de 2')

  const offer = page.getByTestId('plan-next-offer')
  await expect(offer).toContainText('Siguiente himno · 2 de 2')
  const open = offer.getByRole('button', { name: /^Abrir el himno \d+: / })
  await expect(open).toBeFocused()
  // The page stays on the song, past the moment a hymn outside the plan would have left.
  await pageTimersPast(page, 1500)
  await expect(page).toHaveURL(/\/cantos\/canto\?id=/)

  await page.keyboard.press('n')
  await page.waitForURL('**/online/219')
  await expect(page.getByTestId('plan-position')).toHaveText('2 de 2')
  await page.keyboard.press('p')
  await expect(page).toHaveURL(/\/cantos\/canto\?id=/)
  await expect(page.getByTestId('plan-position')).toHaveText('1 de 2')
})

test('beside the projection a song\'s last part says "Siguiente: fin del canto", its plan\'s next item once planned', async ({ page }) => {
  await importShortSong(page)
  const song = page.url()
  await page.addInitScript(() => localStorage.setItem('orvela-en-vivo-directo', '1'))
  const projection = await page.context().newPage()
  await projection.goto('/proyeccion')
  await page.goto(song)
  // The page's own stage, not the copy in the preview box that appears once the projection answers.
  const own = (id: string) => page.locator(`[data-testid="${id}"]:not([data-testid="stage-preview"] *)`)
  await expect(page.getByTestId('stage-preview')).toBeVisible()
  await expect(own('title-card')).toContainText('Canto breve')
  const next = page.getByTestId('next-line')
  const stage = own('lyric-block')
  for (const line of ['Primera estrofa breve', 'Segunda estrofa breve', 'Coro breve', 'Segunda estrofa breve']) {
    await page.keyboard.press('ArrowRight')
    await expect(stage).toContainText(line)
  }
  await expect(next).toHaveText('Siguiente: fin del canto')

  await page.getByRole('button', { name: 'Añadir al culto' }).click()
  await expect(next).toHaveText('Siguiente: fin del orden del culto')
  await projection.close()
})

test('a planned song\'s verses are chosen on the plan, as a hymn\'s, and its page leaves the verse out', async ({ page }) => {
  await importShortSong(page)
  await page.getByRole('button', { name: 'Añadir al culto' }).click()
  const song = page.url()
  await page.goto('/online')
  const plan = page.getByRole('region', { name: 'Orden del culto' })
  await plan.getByRole('button', { name: 'Estrofas de «Canto breve»: Canto completo' }).click()
  await page.getByRole('checkbox', { name: 'Estrofa 1' }).click()
  await expect(plan.getByRole('button', { name: 'Estrofas de «Canto breve»: Estrofa 2' })).toBeVisible()
  await page.keyboard.press('Escape')

  await page.goto(song)
  await expect(page.getByTestId('title-card')).toContainText('Canto breve')
  await page.keyboard.press('ArrowRight')
  await expect(page.getByTestId('lyric-block')).toContainText('Segunda estrofa breve')
})
