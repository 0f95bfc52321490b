// The web site frame: landing page, colour mode, install offer, documentation and error view.
import { expect as baseExpect, test, type Page } from '@playwright/test'
import { holdRequests } from './fixtures/hold'
import { pageTimersPast } from './fixtures/settle'

const expect = baseExpect.configure({ timeout: 15_000 })

test.use({ serviceWorkers: 'block' })

/** Resolves once the start-up plugin listens for the install offer. */
async function watchInstallListener(page: Page) {
  await page.addInitScript(() => {
    const w = window as unknown as Record<string, unknown>
    const add = window.addEventListener.bind(window)
    window.addEventListener = ((type: string, ...rest: [EventListenerOrEventListenerObject, AddEventListenerOptions?]) => {
      if (type === 'beforeinstallprompt') w.__installListening = true
      return add(type, ...rest)
    }) as typeof window.addEventListener
  })
}

/** A stand-in for Chromium's install offer; the user's answer is given by the test. */
async function offerInstall(page: Page, outcome: 'accepted' | 'dismissed') {
  return page.evaluate((answer) => {
    const w = window as unknown as Record<string, unknown>
    w.__prompts = 0
    const event = new Event('beforeinstallprompt', { cancelable: true }) as Event & Record<string, unknown>
    event.prompt = async () => { w.__prompts = (w.__prompts as number) + 1 }
    event.userChoice = Promise.resolve({ outcome: answer, platform: 'web' })
    window.dispatchEvent(event)
    return event.defaultPrevented
  }, outcome)
}

test.describe('landing page', () => {
  test('"/" in a browser is the landing page with its calls to action and structured data', async ({ page }) => {
    await page.goto('/')
    await expect(page).toHaveURL(/\/$/)
    await expect(page).toHaveTitle('Orvela Zorvana Online y Offline - 613 himnos con letra y audio')
    await expect(page.getByText('100% Offline & Gratuito')).toBeVisible()
    await expect(page.getByRole('link', { name: 'Descargar para usar sin internet' })).toHaveAttribute('href', '/docs/instalacion')
    await expect(page.getByRole('link', { name: 'Probar Orvela Online' })).toHaveAttribute('href', '/online')
    for (const label of ['613 Himnos', '100% Offline', 'Cantado e Instrumental', 'Proyección para Iglesia'])
      await expect(page.getByRole('main').getByText(label, { exact: true })).toBeVisible()
    await expect(page.getByRole('heading', { name: 'Búsqueda Inteligente Ultra Rápida' })).toBeVisible()
    await expect(page.getByRole('heading', { name: 'Características Principales' })).toBeVisible()
    await expect(page.getByRole('link', { name: 'Descargar Gratis Ahora' })).toHaveAttribute('href', '/docs/instalacion')

    const data = JSON.parse(await page.locator('script[type="application/ld+json"]').first().textContent() ?? '{}')
    expect(data).toMatchObject({
      '@type': 'WebApplication',
      'operatingSystem': 'Cualquiera',
      'applicationCategory': 'EntertainmentApplication',
      'offers': { price: 0 },
    })
  })

  test('the default head carries the canonical address and the social card', async ({ request }) => {
    const html = await (await request.get('/contacto')).text()
    expect(html).toMatch(/<html\s+lang="es"/)
    expect(html).toMatch(/<link rel="canonical" href="https:\/\/orvela\.example\/contacto">/)
    expect(html).toContain('<meta name="robots" content="index, follow">')
    expect(html).toContain('<meta property="og:locale" content="es_ES">')
    expect(html).toContain('<meta name="twitter:card" content="summary_large_image">')
    expect(html).toContain('<title>Contacto | Orvela Zorvana PC</title>')
  })

  test('"Online" in the header shows a spinner until the hymn list opens', async ({ page }) => {
    await page.goto('/')
    // Hold the list page's data so that the moment between click and route change is visible.
    const release = await holdRequests(page, '**/online/_payload.json*')
    const online = page.getByTestId('nav-online')
    await expect(online.locator('.animate-spin')).toHaveCount(0)
    await online.click()
    await expect(online.locator('.animate-spin')).toHaveCount(1)
    release()
    await expect(page).toHaveURL(/\/online\/?$/)
  })
})

test.describe('colour mode', () => {
  // The app's scripts are blocked: what the page shows comes from the head script alone.
  const cases: Array<[string, string | null, 'light' | 'dark' | 'no-preference', string]> = [
    ['a first visit', null, 'light', 'dark'],
    ['a stored light choice', 'light', 'dark', 'light'],
    ['a stored dark choice', 'dark', 'light', 'dark'],
    ['"system" on a light desktop', 'system', 'light', 'light'],
    ['"system" on a dark desktop', 'system', 'dark', 'dark'],
  ]
  for (const [name, stored, scheme, expected] of cases) {
    test(`${name} renders ${expected} before any app script runs`, async ({ page }) => {
      await page.emulateMedia({ colorScheme: scheme })
      await page.route('**/_nuxt/**', route => route.request().resourceType() === 'script' ? route.abort() : route.continue())
      if (stored) await page.addInitScript(v => localStorage.setItem('orvela-color-mode', v), stored)
      await page.goto('/docs')
      await expect(page.locator('html')).toHaveClass(new RegExp(`(^|\\s)${expected}(\\s|$)`))
      const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor)
      if (expected === 'dark') expect(background).toBe('rgb(7, 10, 18)')
    })
  }

  test('the header button switches and the choice is kept', async ({ page }) => {
    await page.goto('/contacto')
    await expect(page.locator('html')).toHaveClass(/(^|\s)dark(\s|$)/)
    await page.getByRole('banner').getByRole('button', { name: 'Cambiar a modo claro' }).click()
    await expect(page.locator('html')).toHaveClass(/(^|\s)light(\s|$)/)
    await expect(page.getByRole('banner').getByRole('button', { name: 'Cambiar a modo oscuro' })).toBeVisible()
    // The class changes first; the choice is stored by the colour-mode module's watcher after it.
    await expect.poll(() => page.evaluate(() => localStorage.getItem('orvela-color-mode'))).toBe('light')
    await page.reload()
    await expect(page.locator('html')).toHaveClass(/(^|\s)light(\s|$)/)
  })

  test('the footer selector names the three modes in Spanish', async ({ page }) => {
    await page.goto('/contacto')
    await page.getByRole('contentinfo').getByRole('button', { name: 'Oscuro' }).click()
    await expect(page.getByRole('option')).toHaveText(['Sistema', 'Claro', 'Oscuro'])
  })
})

test.describe('install offer', () => {
  test('"Instalar" appears only once the browser offers installation', async ({ page }) => {
    await watchInstallListener(page)
    await page.goto('/')
    await page.waitForFunction(() => (window as unknown as Record<string, unknown>).__installListening === true)
    await expect(page.getByRole('button', { name: 'Instalar' })).toHaveCount(0)
    expect(await offerInstall(page, 'accepted')).toBe(true)
    await expect(page.getByRole('button', { name: 'Instalar' })).toBeVisible()
  })

  const answers: Array<['accepted' | 'dismissed', number]> = [['accepted', 0], ['dismissed', 1]]
  for (const [answer, buttonsAfter] of answers) {
    test(`an ${answer} prompt leaves ${buttonsAfter} install button`, async ({ page }) => {
      await watchInstallListener(page)
      await page.goto('/docs')
      await page.waitForFunction(() => (window as unknown as Record<string, unknown>).__installListening === true)
      await offerInstall(page, answer)
      await page.getByRole('button', { name: 'Instalar' }).click()
      await expect(page.getByRole('button', { name: 'Instalar' })).toHaveCount(buttonsAfter)
      expect(await page.evaluate(() => (window as unknown as Record<string, unknown>).__prompts)).toBe(1)
      if (buttonsAfter) {
        // The offer was used up: a second click has nothing to show.
        await page.getByRole('button', { name: 'Instalar' }).click()
        expect(await page.evaluate(() => (window as unknown as Record<string, unknown>).__prompts)).toBe(1)
      }
    })
  }

  test('an installed app hides the offer', async ({ page }) => {
    await watchInstallListener(page)
    await page.goto('/')
    await page.waitForFunction(() => (window as unknown as Record<string, unknown>).__installListening === true)
    await offerInstall(page, 'accepted')
    await expect(page.getByRole('button', { name: 'Instalar' })).toBeVisible()
    await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')))
    await expect(page.getByRole('button', { name: 'Instalar' })).toHaveCount(0)
  })
})

test.describe('inside the desktop host', () => {
  test.use({ serviceWorkers: 'allow' })

  test('no worker is registered and no install offer is taken', async ({ page }) => {
    await page.addInitScript(() => {
      (window as unknown as Record<string, unknown>).__ORVELA_HOST__ = {
        invoke: async () => ({ ready: false, cantadoCount: 0, instrumentalCount: 0, acapellaCount: 0, totalCount: 0, installedBytes: 0, targetDir: '/tmp/orvela', foundDownloadZip: null }),
        listen: async () => () => {},
        open: async () => null,
      }
    })
    await page.goto('/docs')
    await expect(page.getByRole('heading', { name: '¿Qué es el Orvela?' })).toBeVisible()
    await page.waitForLoadState('load')
    // The app is mounted: every start-up hook that would listen for the offer or register a worker has run.
    await page.waitForFunction(() => !!(document.querySelector('#__nuxt') as unknown as { __vue_app__?: unknown } | null)?.__vue_app__)
    await pageTimersPast(page, 0)
    expect(await offerInstall(page, 'accepted')).toBe(false)
    await expect(page.getByRole('button', { name: 'Instalar' })).toHaveCount(0)
    expect(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length)).toBe(0)
  })
})

test.describe('documentation', () => {
  const pages: Array<[string, string, string]> = [
    ['/docs', '¿Qué es el Orvela? | Documentación Orvela Zorvana', '¿Qué es el Orvela?'],
    ['/docs/instalacion', 'Instalación Offline | Documentación Orvela Zorvana', 'Guía de Instalación'],
  ]
  for (const [path, title, current] of pages) {
    test(`${path} has its title and marks its own link`, async ({ page }) => {
      await page.goto(path)
      await expect(page).toHaveTitle(title)
      const nav = page.getByRole('navigation', { name: 'Documentación' })
      await expect(nav.getByRole('link', { name: current })).toHaveAttribute('aria-current', 'page')
      await expect(nav.locator('[aria-current="page"]')).toHaveCount(1)
    })
  }

  test('the installation guide offers the three files from the release server', async ({ page }) => {
    await page.goto('/docs/instalacion')
    const cards = page.getByTestId('downloads-cards')
    const expected: Array<[string, string]> = [
      ['orvela-setup.exe', 'Recomendado'],
      ['orvela.deb', 'Linux DEB'],
      ['orvela-audios.zip', 'USB / Opcional'],
    ]
    for (const [file, badge] of expected) {
      const card = cards.locator('article', { hasText: badge })
      await expect(card.getByRole('link', { name: `Descargar ${file}` })).toHaveAttribute('href', `https://releases.orvela.example/latest/${file}`)
      await expect(card.getByText(file, { exact: true })).toBeVisible()
    }
    await expect(cards.getByText('.zip (3.68 GB)')).toBeVisible()
    await expect(page.getByRole('listitem').filter({ hasText: '1.839 pistas' })).toBeVisible()
  })
})

test.describe('error view', () => {
  test('an unknown address shows the not-found view with a way home', async ({ page }) => {
    const response = await page.goto('/esta-pagina-no-existe')
    expect(response?.status()).toBe(404)
    const view = page.getByTestId('error-view')
    await expect(view.getByTestId('error-status')).toHaveText('404')
    await expect(view.getByRole('heading', { name: 'Page not found' })).toBeVisible()
    await expect(view.getByText('Sorry, the page you are looking for could not be found.')).toBeVisible()
    await view.getByRole('link', { name: 'Go back home' }).click()
    await expect(page).toHaveURL(/\/$/)
    await expect(page.getByText('100% Offline & Gratuito')).toBeVisible()
  })

  test('coming from a page of the site, the way out is "Go back"', async ({ page }) => {
    await page.goto('/contacto')
    await expect(page.getByRole('heading', { name: 'Contacto' })).toBeVisible()
    await page.evaluate(() => {
      const link = Object.assign(document.createElement('a'), { href: '/sin-pagina', textContent: 'roto' })
      document.body.append(link)
      link.click()
    })
    const view = page.getByTestId('error-view')
    await expect(view.getByTestId('error-status')).toHaveText('404')
    await view.getByRole('button', { name: 'Go back' }).click()
    await expect(page).toHaveURL(/\/contacto\/?$/)
  })
})
