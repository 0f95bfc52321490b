// The Bible reading in the web build: a reference in the search bar is its first result and Enter
// opens the passage; a hymn's reference links to it; the stage steps it a few verses at a time;
// the converted Reina-Valera 1909 is fetched only when a passage is opened.
import { expect as baseExpect, test, type Page } from '@playwright/test'
import { openList } from './search-fixtures'

const expect = baseExpect.configure({ timeout: 20_000 })
test.use({ serviceWorkers: 'block' })
test.describe.configure({ timeout: 120_000 })

const searchInput = (page: Page) => page.locator('#searchHymn')
const JOHN_3_16 = 'Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna.'

/** Counts the page's requests for the Bible's text. */
function bibleRequests(page: Page) {
  const seen: string[] = []
  page.on('request', (r) => {
    if (/\/biblia\/[^/]+\.json\.gz$/.test(new URL(r.url()).pathname)) seen.push(r.url())
  })
  return seen
}

test('a reference typed in the search bar comes first, and Enter opens its passage', async ({ page }) => {
  const requests = bibleRequests(page)
  await openList(page)
  await searchInput(page).fill('juan 3 16-18')
  const result = page.getByTestId('passage-result')
  await expect(result).toContainText('Leer Juan 3:16-18')
  // Above the hymns (their list, which the debounced search may already have emptied), and not one
  // byte of the Bible fetched for it.
  const resultBox = await result.boundingBox()
  const hymnList = await page.getByTestId('results').boundingBox()
  expect(resultBox!.y + resultBox!.height).toBeLessThanOrEqual(hymnList!.y)
  expect(requests).toEqual([])

  await searchInput(page).press('Enter')
  await expect(page).toHaveURL(/\/biblia\?pasaje=John\.3\.16-John\.3\.18$/)
  await expect(page.getByTestId('passage-reference')).toHaveText('Juan 3:16-18')
  await expect(page.getByTestId('passage-version')).toHaveText('Reina Valera 1909')
  const verses = page.getByTestId('passage-verse')
  await expect(verses).toHaveCount(3)
  await expect(verses.first()).toContainText(JOHN_3_16)
  expect(requests).toHaveLength(1)

  // The stage starts at its title card; Right puts the verses up with their reference and version.
  await expect(page.getByTestId('title-card')).toContainText('Juan 3:16-18')
  await page.keyboard.press('ArrowRight')
  await expect(page.getByTestId('lyric-block')).toContainText('¹⁶ Porque de tal manera amó Dios')
  await expect(page.getByTestId('part-caption')).toHaveText('Juan 3:16-18 · RV1909')
  await expect(page.locator('[data-testid="passage-verse"][aria-current="true"]')).toHaveCount(3)
  await page.keyboard.press('b')
  await expect(page.getByTestId('stage-black')).toBeVisible()
})

test('"salmo 23" is the psalm: Enter opens it, not the hymn its digits spell nor the hymn that sings of it', async ({ page }) => {
  await openList(page)
  await searchInput(page).fill('salmo 23')
  await expect(page.getByTestId('passage-result')).toContainText('Leer Salmos 23')
  await searchInput(page).press('Enter')
  await expect(page).toHaveURL(/\/biblia\?pasaje=Ps\.23$/)
  await expect(page.getByTestId('passage-verse')).toHaveCount(6)
})

test.describe('references the Bible does not have', () => {
  for (const [query, text] of [
    ['Juan 30:1', 'Juan tiene 21 capítulos: no hay capítulo 30.'],
    ['Judas 2:1', 'Judas tiene 1 capítulo: no hay capítulo 2.'],
  ] as const) {
    test(`"${query}" says what is out of range, and Enter opens nothing`, async ({ page }) => {
      await openList(page)
      await searchInput(page).fill(query)
      await expect(page.getByTestId('passage-out-of-range')).toHaveText(text)
      await searchInput(page).press('Enter')
      await expect(page).toHaveURL(/\/online\/?$/)
    })
  }

  test('an address naming verses past a chapter\'s end says so on the page', async ({ page }) => {
    await page.goto('/biblia?pasaje=1John.3.30')
    await expect(page.getByTestId('passage-problem')).toHaveText('1 Juan 3 tiene 24 versículos: no hay versículo 30.')
  })
})

test('a hymn\'s Bible reference opens its passage', async ({ page, request }) => {
  const { hymns } = await (await request.get('/data/himnos.json')).json() as { hymns: { id: number, bibleReference?: string }[] }
  const hymn = hymns.find(h => h.bibleReference === '1 Juan 3:6')!
  await page.goto(`/online/${hymn.id}`)
  const link = page.getByTestId('hymn-reference')
  await expect(link).toHaveText('1 Juan 3:6')
  await link.click()
  await expect(page).toHaveURL(/\/biblia\?pasaje=1John\.3\.6$/)
  await expect(page.getByTestId('passage-reference')).toHaveText('1 Juan 3:6')
  await expect(page.getByTestId('passage-verse')).toContainText('Cualquiera que permanece en él, no peca')
})

test('a passage goes into the service plan and the plan opens it again', async ({ page }) => {
  await page.goto('/biblia?pasaje=Ps.23')
  await expect(page.getByTestId('passage-verse')).toHaveCount(6)
  await page.getByTestId('plan-toggle').click()
  await expect(page.getByTestId('plan-toggle')).toHaveText('Quitar del culto')
  await openList(page)
  const plan = page.getByRole('region', { name: 'Orden del culto' })
  await expect(plan).toContainText('Salmos 23')
  // No track to choose for a passage.
  await expect(plan.getByRole('listitem').filter({ hasText: 'Salmos 23' }).getByTestId('plan-rendition')).toHaveCount(0)
  await plan.getByRole('link', { name: /Salmos 23/ }).click()
  await expect(page).toHaveURL(/\/biblia\?pasaje=Ps\.23$/)
  await expect(page.getByTestId('passage-reference')).toHaveText('Salmos 23')
})

// Inside the desktop program, with the host's bridge stood in for by a page script: the Bibles it
// lists and the passages it reads are the script's.
interface FakeBible { id: string, abbreviation: string, name: string, language: string, problem: string | null, prefix?: string }

async function fakeHost(page: Page, bibles: FakeBible[]) {
  await page.addInitScript((list) => {
    const text: Record<string, string> = {
      'John.3.16': 'Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito.',
      'John.3.17': 'Porque no envió Dios á su Hijo al mundo para que condene al mundo.',
    }
    ;(window as unknown as { __ORVELA_HOST__: unknown }).__ORVELA_HOST__ = {
      async invoke(command: string, args: Record<string, string> = {}) {
        if (command === 'get_audio_status') {
          return { ready: false, cantadoCount: 0, instrumentalCount: 0, acapellaCount: 0, totalCount: 0, installedBytes: 0, targetDir: '/tmp/orvela', foundDownloadZip: null }
        }
        if (command === 'get_projection') return { open: false, monitor: '', chosen: '', monitors: [] }
        if (command === 'list_songs') return { songs: [], notice: null }
        if (command === 'list_bibles') return list.map(({ prefix: _, ...b }) => b)
        if (command === 'read_passage') {
          const bible = list.find(b => b.id === args.version)
          if (!bible) throw `La Biblia «${args.version}» no está instalada.`
          const keys = args.reference === 'John.3.16-John.3.17' ? ['John.3.16', 'John.3.17'] : ['John.3.16']
          return {
            version: { ...bible, prefix: undefined },
            verses: keys.map((k) => {
              const [book, chapter, verse] = k.split('.')
              return { book, chapter: Number(chapter), verse: Number(verse), text: `${bible.prefix ?? ''}${text[k]}` }
            }),
          }
        }
        throw new Error(`orden desconocida: ${command}`)
      },
      transformCallback: () => 0,
      unregisterCallback: () => {},
    }
  }, bibles)
}

const RV: FakeBible = { id: 'spaRV1909eb', abbreviation: 'RV1909', name: 'Reina Valera 1909', language: 'es', problem: null }

test.describe('inside the desktop program', () => {
  test('without any Bible installed the page names the package to install, and the list still works', async ({ page }) => {
    await fakeHost(page, [])
    await page.goto('/biblia?pasaje=John.3.16')
    const alert = page.getByTestId('no-bible')
    await expect(alert).toContainText('No hay ninguna Biblia instalada')
    await expect(alert).toContainText('sword-text-sparv')
    await openList(page)
    await searchInput(page).fill('219')
    await searchInput(page).press('Enter')
    await expect(page).toHaveURL(/\/online\/219$/)
  })

  test('a Bible that cannot be read is listed with its problem', async ({ page }) => {
    await fakeHost(page, [{ ...RV, id: 'spaLocked', abbreviation: 'LBLA', name: 'La Biblia', problem: 'La Biblia LBLA está cifrada: falta su clave de desbloqueo.' }])
    await page.goto('/biblia?pasaje=John.3.16')
    await expect(page.getByTestId('no-bible')).toContainText('La Biblia LBLA está cifrada: falta su clave de desbloqueo.')
  })

  test('"Comparar con …" shows both versions verse by verse, beside each other and on the wall', async ({ page }) => {
    await fakeHost(page, [RV, { id: 'KJV', abbreviation: 'KJV', name: 'King James Version', language: 'en', problem: null, prefix: '[KJV] ' }])
    await page.goto('/biblia?pasaje=John.3.16-John.3.17')
    await expect(page.getByTestId('passage-verse')).toHaveCount(2)
    await page.getByTestId('compare').click()
    await page.getByRole('menuitemcheckbox', { name: 'KJV · King James Version' }).click()
    await expect(page).toHaveURL(/comparar=KJV/)
    const first = page.getByTestId('passage-verse').first().getByTestId('verse-text')
    await expect(first).toHaveText(['Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito.', '[KJV] Porque de tal manera amó Dios al mundo, que ha dado á su Hijo unigénito.'])
    await expect(page.getByTestId('compare')).toHaveText('Comparar con KJV')
    // The live keys wait for the menu to be gone.
    await expect(page.getByRole('menu')).toHaveCount(0)
    await page.keyboard.press('ArrowRight')
    const block = page.getByTestId('lyric-block')
    await expect(block).toContainText('¹⁶ Porque de tal manera')
    await expect(block).toContainText('¹⁶ [KJV] Porque de tal manera')
    await expect(page.getByTestId('part-caption')).toHaveText('Juan 3:16-17 · RV1909 · KJV')
  })
})
