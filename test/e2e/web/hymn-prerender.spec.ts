// The prerendered hymn pages as a crawler or a page without scripts sees them.
import { expect, test } from '@playwright/test'
import { loadCatalogue, type Hymn } from './fixtures/hymnPage'

test.use({ javaScriptEnabled: false })

const collapse = (text: string) => text.replace(/\s+/g, ' ').trim()

function withReference(hymns: Hymn[], wanted: boolean): Hymn | undefined {
  return hymns.find(h => Boolean(h.bibleReference) === wanted)
}

test.describe('prerendered hymn page', () => {
  test('holds the article with every verse and the placeholder with the title card, but no player', async ({ page, request }) => {
    const catalogue = await loadCatalogue(request)
    const withRefrain = catalogue.hymns.find(h => h.verses.some(v => v.number === 0))
    for (const hymn of [withReference(catalogue.hymns, true), withReference(catalogue.hymns, false), withRefrain]) {
      if (!hymn) continue
      await page.goto(`/online/${hymn.id}`)
      const article = page.locator('article')
      await expect(article.getByRole('heading', { level: 1 })).toHaveText(`Himno ${hymn.number}: ${hymn.title}`)
      const headings = await article.getByRole('heading', { level: 2 }).allTextContents()
      expect(headings).toEqual(hymn.verses.map(v => (v.number === 0 ? 'Coro' : `Estrofa ${v.number}`)))
      const paragraphs = (await article.locator('section p').allTextContents()).map(collapse)
      expect(paragraphs).toEqual(hymn.verses.flatMap(v => v.contents.map(c => collapse(c.content))))
      const reference = article.getByText('Referencia bíblica:')
      if (hymn.bibleReference) await expect(reference).toHaveText(` Referencia bíblica: ${hymn.bibleReference}`)
      else await expect(reference).toHaveCount(0)

      await expect(page.getByText('Cargando reproductor...')).toBeVisible()
      // The player's first picture is drawn already: the title card, with the hymn's number and title.
      const titleCard = page.getByTestId('title-card-placeholder')
      await expect(titleCard).toBeVisible()
      expect(collapse(await titleCard.innerText())).toBe(`${hymn.number} ${hymn.title}`)
      await expect(page.locator('audio')).toHaveCount(0)
      await expect(page.getByRole('button', { name: 'Reproducir' })).toHaveCount(0)
    }
  })

  test('carries the head for sharing and indexing', async ({ page, request }) => {
    const catalogue = await loadCatalogue(request)
    const hymn = withReference(catalogue.hymns, true) ?? catalogue.hymns[0]!
    await page.goto(`/online/${hymn.id}`)
    const title = `Himno ${hymn.number}: ${hymn.title} | Orvela Zorvana`
    const description = `Canta y escucha el Himno ${hymn.number}: ${hymn.title}`
      + (hymn.bibleReference ? ` (${hymn.bibleReference})` : '')
      + '. Letra completa con audio cantado e instrumental en Orvela Zorvana Online.'
    await expect(page).toHaveTitle(`${title} | Orvela Zorvana PC`)
    const meta = (key: string) => page.locator(`head meta[property="${key}"], head meta[name="${key}"]`)
    await expect(meta('description')).toHaveAttribute('content', description)
    await expect(meta('og:title')).toHaveAttribute('content', title)
    await expect(meta('twitter:description')).toHaveAttribute('content', description)
    await expect(meta('og:image')).toHaveCount(1)
    await expect(meta('og:type')).toHaveAttribute('content', 'music.song')
    await expect(meta('twitter:card')).toHaveAttribute('content', 'summary_large_image')
    const canonical = await page.locator('head link[rel="canonical"]').getAttribute('href')
    expect(canonical).toMatch(new RegExp(`/online/${hymn.number}$`))
    await expect(meta('og:url')).toHaveAttribute('content', canonical!)

    const ld = JSON.parse(await page.locator('script[type="application/ld+json"]').textContent() ?? '{}')
    expect(ld).toMatchObject({
      '@type': 'MusicComposition',
      'name': hymn.title,
      'inLanguage': 'es',
      'url': canonical,
      'description': description,
      'composer': { '@type': 'Organization' },
    })
    expect(ld.composer.name).toBeTruthy()
  })

  test.describe('share image', () => {
    for (const [number, ending] of [[219, '/219.png'], [281, '/281.png'], [220, '/og/hymnos/220.png'], [1, '/og/hymnos/1.png']] as const) {
      test(`of hymn ${number} ends in ${ending}`, async ({ page, request }) => {
        const catalogue = await loadCatalogue(request)
        test.skip(!catalogue.hymns.some(h => h.number === number), `hymn ${number} is not in this catalogue`)
        await page.goto(`/online/${number}`)
        for (const key of ['og:image', 'og:image:secure_url', 'twitter:image']) {
          const values = await page.locator(`head meta[property="${key}"], head meta[name="${key}"]`).evaluateAll(
            els => els.map(e => e.getAttribute('content') ?? ''))
          expect(values.length).toBeGreaterThan(0)
          for (const v of values) {
            expect(v.endsWith(ending)).toBe(true)
            if (ending === `/${number}.png`) expect(v).not.toContain('/og/hymnos/')
          }
        }
      })
    }
  })
})
