// The installable web app: manifest, service worker precache and the offline audio caches.
// Each test serves the build on its own loopback port so that it can stop the server.
import { spawn, type ChildProcess } from 'node:child_process'
import { expect as baseExpect, test, type BrowserContext, type Page } from '@playwright/test'
import { AUDIO_HOST, fulfilMp3, toneMp3 } from './fixtures/hymnPage'
import { freePort } from '../../../scripts/free-port.mjs'
import { WEB_MANIFEST } from '../../../scripts/site/web-manifest.mjs'

const expect = baseExpect.configure({ timeout: 20_000 })
const WEB_ROOT = process.env.ORVELA_WEB_ROOT ?? '.output/public'

test.describe.configure({ mode: 'serial' })

class StaticServer {
  private child?: ChildProcess
  constructor(readonly port: number) {}
  get origin() { return `http://127.0.0.1:${this.port}` }

  static async start() {
    const port: number = await freePort()
    const server = new StaticServer(port)
    server.child = spawn(process.execPath, ['scripts/serve-static.mjs', WEB_ROOT, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] })
    await new Promise<void>((resolve, reject) => {
      server.child!.stdout!.once('data', () => resolve())
      server.child!.once('exit', code => reject(new Error(`static server ended with ${code}`)))
    })
    return server
  }

  async stop() {
    const child = this.child
    if (!child || child.exitCode !== null || child.signalCode !== null) return
    await new Promise((resolve) => {
      child.once('exit', resolve)
      child.kill()
    })
  }
}

/** First visit: waits until the worker has precached everything and controls the page. */
async function installWorker(page: Page, origin: string) {
  await page.goto(`${origin}/`)
  // Workbox fetches the precache entries one after another: on a busy machine this takes a while.
  await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration())?.active, null, { timeout: 240_000, polling: 1000 })
  await page.waitForFunction(() => !!navigator.serviceWorker.controller)
}

let server: StaticServer
let context: BrowserContext
let page: Page

test.beforeAll(async ({ browser }) => {
  test.setTimeout(300_000)
  server = await StaticServer.start()
  context = await browser.newContext({ serviceWorkers: 'allow', viewport: { width: 1280, height: 720 } })
  page = await context.newPage()
  await installWorker(page, server.origin)
})

test.afterAll(async () => {
  await context?.close()
  await server?.stop()
})

test.afterEach(async () => {
  await context.unrouteAll({ behavior: 'ignoreErrors' })
  await context.setOffline(false)
})

test('the site serves the declared manifest, and every picture it names', async () => {
  const response = await page.request.get(`${server.origin}/manifest.webmanifest`)
  expect(response.ok()).toBe(true)
  const manifest = await response.json()
  expect(manifest).toMatchObject(WEB_MANIFEST)
  for (const { src } of [...WEB_MANIFEST.icons, ...WEB_MANIFEST.screenshots])
    expect((await page.request.get(`${server.origin}${src}`)).ok(), src).toBe(true)
})

test('the precache holds the app shell and the catalogue, and no hymn page, timing file or picture of the site', async () => {
  const sw = await (await page.request.get(`${server.origin}/sw.js`)).text()
  const urls = [...sw.matchAll(/url:"([^"]+)"/g)].map(m => m[1]!)
  for (const entry of ['/', 'online', 'docs', 'docs/instalacion', 'contacto', 'terminos', 'data/himnos.json', 'data/indice.json', 'manifest.webmanifest'])
    expect(urls, entry).toContain(entry)
  expect(urls.filter(u => u.endsWith('.woff2')).length).toBeGreaterThan(0)
  expect(urls.filter(u => u.endsWith('.html'))).toEqual([])
  expect(urls.filter(u => /^(online\/\d+|srt\/|site\/|og\/|biblia\/[^/]+\.json\.gz)/.test(u))).toEqual([])
  // What a first visit stores, measured as the worker fetches it.
  const bytes = await page.evaluate(async () => {
    let total = 0
    for (const name of await caches.keys()) {
      if (!name.startsWith('workbox-precache')) continue
      const cache = await caches.open(name)
      for (const request of await cache.keys()) total += (await (await cache.match(request))!.arrayBuffer()).byteLength
    }
    return total
  })
  expect(bytes).toBeGreaterThan(1_000_000)
  expect(bytes).toBeLessThanOrEqual(4_000_000)
})

test('the Bible\'s text is fetched when a passage is first opened, and passages open offline from then on', async () => {
  const fetched = page.waitForResponse(r => r.url().endsWith('/biblia/RV1909.json.gz'))
  await page.goto(`${server.origin}/biblia?pasaje=John.3.16`)
  expect((await fetched).fromServiceWorker()).toBe(true)
  await expect(page.getByTestId('passage-verse')).toContainText('Porque de tal manera amó Dios al mundo')
  const kept = await page.evaluate(async () => !!(await (await caches.open('orvela-bible')).match('/biblia/RV1909.json.gz')))
  expect(kept).toBe(true)

  await context.setOffline(true)
  await page.goto(`${server.origin}/biblia?pasaje=Ps.23`)
  await expect(page.getByTestId('passage-verse')).toHaveCount(6)
  await expect(page.getByTestId('passage-verse').first()).toContainText('JEHOVÁ es mi pastor')
})

test('with the server stopped, a visited hymn page and its timing file come from the worker, and a page never visited gets the app shell', async () => {
  // Visited while online: page, page data and timing file are kept on the way.
  const online = page.waitForResponse(r => r.url().endsWith('/srt/300.srt'))
  await page.goto(`${server.origin}/online/300`)
  await online
  await expect(page.getByRole('heading', { level: 1 })).toContainText('Himno 300:')
  await server.stop()

  const srt = page.waitForResponse(r => r.url().endsWith('/srt/300.srt'))
  await page.goto(`${server.origin}/online/300`)
  const timing = await srt
  expect(timing.status()).toBe(200)
  expect(timing.fromServiceWorker()).toBe(true)
  expect(await timing.text()).toMatch(/^\uFEFF?1\r?\n\d\d:\d\d:\d\d,\d{3} --> /)
  await expect(page.getByRole('heading', { level: 1 })).toContainText('Himno 300:')
  await expect(page.getByText('Cargando reproductor...')).toHaveCount(0)

  // A hymn page never visited is drawn by the shell from the precached catalogue.
  await page.goto(`${server.origin}/online/301`)
  await expect(page.getByRole('heading', { level: 1 })).toContainText('Himno 301:')

  // Addresses without a page of their own get the app shell, whose router shows the error view.
  await page.goto(`${server.origin}/no-hay-tal-pagina`)
  await expect(page.getByTestId('error-status')).toHaveText('404')
})

async function playsIn(page: Page, src: string) {
  return page.evaluate(async (url) => {
    const audio = new Audio(url)
    audio.muted = true
    try {
      await audio.play()
      await new Promise<void>((resolve, reject) => {
        const t = setTimeout(() => reject(new Error('no progress')), 8000)
        audio.addEventListener('timeupdate', () => {
          if (audio.currentTime <= 0.2) return
          clearTimeout(t)
          resolve()
        })
      })
      return true
    }
    catch (error) {
      return String(error)
    }
    finally {
      audio.pause()
    }
  }, src)
}

async function rangeOf(page: Page, src: string, range: string) {
  return page.evaluate(async ([url, r]) => {
    const response = await fetch(url, { headers: { Range: r } })
    return { status: response.status, range: response.headers.get('content-range'), length: (await response.arrayBuffer()).byteLength }
  }, [src, range] as const)
}

const tracks: Array<[string, string, (origin: string) => string, string]> = [
  ['remote audio server', 'orvela-audio', () => `${AUDIO_HOST}/cantado/300%20-%20Prueba.mp3`, `${AUDIO_HOST}/**`],
  ['same-origin audio path', 'orvela-audio-local', origin => `${origin}/orvela/instrumental/300.mp3`, '**/orvela/**'],
]

for (const [name, cacheName, address, pattern] of tracks) {
  test(`a track from the ${name} played once plays again offline, range requests included`, async () => {
    const track = toneMp3(3)
    const src = address(server.origin)
    let served = 0
    await context.route(pattern, async (route) => {
      served++
      await fulfilMp3(route, track)
    })
    await page.goto(`${server.origin}/contacto`)

    expect(await playsIn(page, src)).toBe(true)
    expect(served).toBeGreaterThan(0)
    const cached = await page.evaluate(async ([name, url]) => !!(await (await caches.open(name)).match(url)), [cacheName, src] as const)
    expect(cached).toBe(true)

    await context.unrouteAll({ behavior: 'ignoreErrors' })
    await context.setOffline(true)
    await page.reload()
    const before = served
    expect(await playsIn(page, src)).toBe(true)
    expect(await rangeOf(page, src, 'bytes=100-199')).toEqual({ status: 206, range: `bytes 100-199/${track.length}`, length: 100 })
    expect(await rangeOf(page, src, 'bytes=1000-')).toEqual({ status: 206, range: `bytes 1000-${track.length - 1}/${track.length}`, length: track.length - 1000 })
    expect(served).toBe(before)
  })
}
