// Pictures of the site pages, taken from the built app itself so they stay true as it changes:
//   public/site/lista.webp, himno.webp (1280×720) and their copies 640 px wide for the pages,
//   demo-busqueda.webp (960×540, animated) with demo-busqueda-still.webp for reduced motion,
//   og-landing.png (1200×630), and app-list.png, app-hymn.png (1280×720), the software centre's.
// Usage: node scripts/site/screenshots.mjs [built site folder, default .output/public]
// Needs Debian's chromium, sox, lame and ImageMagick's convert. Rebuild the UI afterwards.
import { execFileSync, spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { chromium } from 'playwright-core'
import { freePort } from '../free-port.mjs'

const root = resolve(process.argv[2] ?? '.output/public')
const out = resolve('public/site')
const work = mkdtempSync(join(tmpdir(), 'orvela-shots-'))
const HYMN = 12
const APP_HYMN = 145

/** A quiet tone standing in for the recorded track: the lyric stage only needs the clock to run. */
function track(seconds) {
  const wav = join(work, 'track.wav')
  const mp3 = join(work, 'track.mp3')
  execFileSync('sox', ['-n', '-r', '22050', '-c', '1', wav, 'synth', String(seconds), 'sine', '330', 'vol', '0.02'])
  execFileSync('lame', ['--quiet', '-b', '32', wav, mp3])
  return readFileSync(mp3)
}

const port = await freePort()
const origin = `http://127.0.0.1:${port}`
const server = spawn(process.execPath, ['scripts/serve-static.mjs', root, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] })
await new Promise(ok => server.stdout.once('data', ok))

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
})
try {
  const body = track(120)
  // A fresh visitor: dark mode, no service worker, the stand-in track, nothing else from outside.
  const visit = async (viewport = { width: 1280, height: 720 }) => {
    const context = await browser.newContext({ viewport, serviceWorkers: 'block', colorScheme: 'dark' })
    // Registered first: the last matching route answers first.
    await context.route(/^https?:\/\/(?!127\.0\.0\.1)/, route => route.abort())
    await context.route('https://audio.orvela.example/**', (route) => {
      const range = /^bytes=(\d+)-(\d*)$/.exec(route.request().headers().range ?? '')
      const headers = { 'Content-Type': 'audio/mpeg', 'Accept-Ranges': 'bytes', 'Access-Control-Allow-Origin': '*' }
      if (!range) return route.fulfill({ status: 200, body, headers })
      const start = Number(range[1])
      const end = range[2] ? Math.min(Number(range[2]), body.length - 1) : body.length - 1
      return route.fulfill({ status: 206, body: body.subarray(start, end + 1), headers: { ...headers, 'Content-Range': `bytes ${start}-${end}/${body.length}` } })
    })
    return context
  }
  const page = await (await visit()).newPage()

  // The hymn list, as the program opens, and as it answers a search (the software centre's picture).
  const shootList = async (file, query = '') => {
    await page.goto(`${origin}/online`)
    await page.getByTestId('result-count').waitFor()
    if (query) {
      await page.getByPlaceholder('Buscar por número, título o letra...').fill(query)
      await page.getByTestId('result-count').filter({ hasNotText: '613' }).waitFor()
    }
    await page.waitForTimeout(800)
    await page.screenshot({ path: join(out, file) })
  }
  await shootList('lista.png')
  await shootList('app-list.png', 'gracia')

  // A hymn while it is sung: one of its parts on screen, a word lit.
  const catalogue = JSON.parse(readFileSync(join(root, 'data/himnos.json'), 'utf8'))
  const shootHymn = async (file, number, part) => {
    const hymn = catalogue.hymns.find(h => h.id === number)
    const step = [...hymn.sequence].sort((a, b) => a.position - b.position)[part]
    // A visit of its own, so every hymn starts as on a first visit.
    const hymnContext = await visit()
    const hymnPage = await hymnContext.newPage()
    await hymnPage.goto(`${origin}/online/${number}`)
    const audio = hymnPage.locator('audio')
    await audio.waitFor({ state: 'attached' })
    await hymnPage.getByRole('button', { name: 'Reproducir', exact: true }).click()
    await hymnPage.waitForFunction(() => {
      const el = document.querySelector('audio')
      return !!el && !el.paused && el.duration > 0
    })
    await audio.evaluate((el, t) => { el.currentTime = t }, step.timestamp + 1.2)
    await hymnPage.waitForTimeout(1200)
    await audio.evaluate(el => el.pause())
    await hymnPage.waitForTimeout(300)
    await hymnPage.screenshot({ path: join(out, file) })
    await hymnContext.close()
  }
  await shootHymn('himno.png', HYMN, 1)
  // The pages show these in boxes narrower than the picture: a phone gets the small copy.
  for (const name of ['lista', 'himno']) {
    const png = join(out, `${name}.png`)
    execFileSync('convert', [png, '-quality', '80', join(out, `${name}.webp`)])
    execFileSync('convert', [png, '-resize', '640x', '-quality', '80', join(out, `${name}-640.webp`)])
    rmSync(png)
  }
  await shootHymn('app-hymn.png', APP_HYMN, 0)

  // The search, typed as a person would, in frames for a short animation.
  const demo = await visit({ width: 960, height: 540 })
  const demoPage = await demo.newPage()
  await demoPage.goto(`${origin}/online`)
  await demoPage.getByTestId('result-count').waitFor()
  await demoPage.waitForTimeout(600)
  const frames = join(work, 'frames')
  execFileSync('mkdir', ['-p', frames])
  let frame = 0
  const snap = async (times = 1) => {
    for (let i = 0; i < times; i++)
      await demoPage.screenshot({ path: join(frames, `${String(frame++).padStart(4, '0')}.png`) })
  }
  await snap(4)
  for (const key of ['1', '4', '5']) {
    await demoPage.keyboard.press(key)
    await demoPage.waitForTimeout(250)
    await snap(2)
  }
  await snap(6)
  await demoPage.keyboard.press('Escape')
  const input = demoPage.getByPlaceholder('Buscar por número, título o letra...')
  await input.click()
  for (const letter of 'gracia') {
    await input.press(letter)
    await demoPage.waitForTimeout(200)
    await snap(2)
  }
  await snap(10)
  await demo.close()
  const pngs = readdirSync(frames).sort().map(f => join(frames, f))
  // Animated WebP weighs about a third of the GIF it replaced; the last frame is the still.
  execFileSync('convert', ['-delay', '12', '-loop', '0', ...pngs, '-quality', '70', join(out, 'demo-busqueda.webp')])
  execFileSync('convert', [pngs.at(-1), '-quality', '75', join(out, 'demo-busqueda-still.webp')])

  // Link previews of the site.
  const card = await visit({ width: 1200, height: 630 })
  const cardPage = await card.newPage()
  await cardPage.goto(`${origin}/`)
  await cardPage.waitForTimeout(800)
  await cardPage.screenshot({ path: join(out, 'og-landing.png') })
  await card.close()
}
finally {
  await browser.close()
  server.kill()
  rmSync(work, { recursive: true, force: true })
}
console.log(`pictures written to ${out}`)
