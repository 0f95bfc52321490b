// axe-core audit of every page of the site and of a hymn page, in both colour modes.
import AxeBuilder from '@axe-core/playwright'
import { expect as baseExpect, test, type Page } from '@playwright/test'
import { AUDIO_HOST, fulfilMp3, toneMp3 } from './fixtures/hymnPage'
import { animationsDone } from './fixtures/settle'

const expect = baseExpect.configure({ timeout: 15_000 })

test.use({ serviceWorkers: 'block' })

type Ready = (page: Page) => Promise<void>

const pages: Array<[string, Ready]> = [
  ['/', page => expect(page.getByText('100% Offline & Gratuito')).toBeVisible()],
  ['/docs', page => expect(page.getByRole('heading', { level: 1 })).toBeVisible()],
  ['/docs/instalacion', page => expect(page.getByTestId('downloads-cards')).toBeVisible()],
  ['/contacto', page => expect(page.getByRole('heading', { name: 'Contacto' })).toBeVisible()],
  ['/terminos', page => expect(page.getByRole('heading', { name: '8. Apoyo y donaciones' })).toBeVisible()],
  ['/sincronizar', page => expect(page.getByRole('textbox', { name: 'Buscar himno por número o título' })).toBeVisible()],
  ['/online', page => expect(page.getByTestId('result-count')).toHaveText('Encontramos 613 himnos')],
  ['/pagina-inexistente', page => expect(page.getByTestId('error-status')).toHaveText('404')],
]

const HYMN_PAGE = '/online/300'
// The page starts the track by itself: the button may already read "Pausar".
const hymnReady: Ready = page => expect(page.getByRole('button', { name: /^(Reproducir|Pausar)$/ })).toBeVisible()

async function audit(page: Page, path: string, mode: 'dark' | 'light', ready: Ready, disabled: string[] = []) {
  // Long enough that the hymn page does not reach the end of the track and leave during the audit.
  await page.context().route(`${AUDIO_HOST}/**`, route => fulfilMp3(route, toneMp3(90)))
  await page.addInitScript(value => localStorage.setItem('orvela-color-mode', value), mode)
  await page.goto(path)
  await ready(page)
  await expect(page.locator('html')).toHaveClass(new RegExp(`(^|\\s)${mode}(\\s|$)`))
  // Entrance transitions over: half-faded text reads as low contrast.
  await animationsDone(page)
  const { violations } = await new AxeBuilder({ page }).disableRules(disabled).analyze()
  return violations.map(v => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map(n => n.target.join(' ')).join(' | ')}`)
}

for (const mode of ['dark', 'light'] as const) {
  test.describe(`${mode} mode`, () => {
    for (const [path, ready] of pages) {
      test(`${path} has no axe violations`, async ({ page }) => {
        expect(await audit(page, path, mode, ready)).toEqual([])
      })
    }

    test(`${HYMN_PAGE} has no axe violations`, async ({ page }) => {
      expect(await audit(page, HYMN_PAGE, mode, hymnReady)).toEqual([])
    })
  })
}
