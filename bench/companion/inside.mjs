// Runs inside the program's namespace (bench/companion.mjs): see there.
import { execFileSync } from 'node:child_process'
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { chromium } from 'playwright-core'
import { Desktop, APP_BINARY } from '../../test/e2e/desktop/driver.mjs'
import { p95, record } from '../rows.mjs'
import { totalPss, treePss } from '../pss.mjs'

const PHONE_NS = process.env.ORVELA_NS_PHONE
const HOST_IP = process.env.ORVELA_HOST_IP
const presses = Number(process.env.PRESSES ?? 80)
const sleep = ms => new Promise(r => setTimeout(r, ms))
const percentile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(values.length * q) - 1)]
const group = 'Network companion (real window, phone in another namespace)'

// In the page: the frame period (median rAF interval over 120 frames).
const framePeriod = () => new Promise((done) => {
  const stamps = []
  const step = (t) => {
    stamps.push(t)
    if (stamps.length < 121) requestAnimationFrame(step)
    else done(stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b)[60])
  }
  requestAnimationFrame(step)
})
// In the page: the first frame after each change under `selector`, on the shared wall clock.
const recordFrames = (selector) => {
  window.__drawn = []
  new MutationObserver(() => {
    requestAnimationFrame(() => window.__drawn.push(performance.timeOrigin + performance.now()))
  }).observe(document.querySelector(selector), { childList: true, subtree: true, characterData: true })
}
const lagsOf = (starts, drawn) => starts.map((t, i) => {
  const next = drawn.find(d => d >= t && (i + 1 >= starts.length || d < starts[i + 1]))
  return next === undefined ? Number.NaN : next - t
})

const app = new Desktop()
const wrapper = join(app.xdg.root, 'phone-chromium.sh')
writeFileSync(wrapper, `#!/bin/sh\nexec ip netns exec ${PHONE_NS} /usr/bin/chromium "$@"\n`, { mode: 0o755 })
let browser
try {
  await app.start()
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
  const operator = await app.sessionRequest('GET', '/window')
  const host = async (command, args = {}) => {
    await app.sessionRequest('POST', '/window', { handle: operator })
    const out = await app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), command, args)
    if (!out.ok) throw new Error(`${command}: ${out.e}`)
    return out.v
  }
  const keys = async (...values) => app.sessionRequest('POST', '/actions', {
    actions: [{ type: 'key', id: 'k', actions: values.flatMap(value => [{ type: 'keyDown', value }, { type: 'keyUp', value }]) }],
  })
  const inWindow = async (handle, fn, ...args) => {
    await app.sessionRequest('POST', '/window', { handle })
    const out = await app.run(fn, ...args)
    if (!out.ok) throw new Error(out.e)
    return out.v
  }

  // A hymn on the wall (stepped by hand once the phone turns lyrics only on).
  const search = await app.sessionRequest('POST', '/element', { using: 'css selector', value: '#searchHymn' })
  await app.sessionRequest('POST', `/element/${Object.values(search)[0]}/click`, {})
  await keys('1', '\uE007')
  await app.waitFor(() => location.pathname === '/online/1' && !!document.querySelector('[data-testid=lyric-stage]'), { timeout: 30_000 })
  await host('open_projection', { monitor: '' })
  let wall
  for (let i = 0; i < 100 && !wall; i++) {
    wall = (await app.sessionRequest('GET', '/window/handles')).find(h => h !== operator)
    if (!wall) await sleep(100)
  }
  await inWindow(wall, () => new Promise(r => (function wait() {
    if (document.querySelector('[data-testid=stage-screen]')) r(true)
    else setTimeout(wait, 50)
  })()))
  await sleep(3000)
  const hostPid = Number(execFileSync('pgrep', ['-n', '-f', APP_BINARY], { encoding: 'utf8' }).trim())
  const offPss = totalPss(treePss(hostPid))

  // Three clients: the remote and the stage display paired, the overlay with a broadcast token.
  const state = await host('enable_companion', { port: 8765 })
  const base = `http://${HOST_IP}:${state.port}`
  browser = await chromium.launch({ executablePath: wrapper, args: ['--no-sandbox'] })
  const pairPage = async (path, name, viewport) => {
    const page = await (await browser.newContext({ viewport })).newPage()
    await page.goto(`${base}${path}`)
    await page.getByTestId('device-name').fill(name)
    await page.getByTestId('device-pair').click()
    await page.getByTestId('device-code').waitFor()
    let pending
    for (let i = 0; i < 100 && !pending; i++) {
      pending = (await host('get_companion')).pending[0]
      if (!pending) await sleep(50)
    }
    await host('allow_companion_device', { requestId: pending.id, role: pending.role })
    return page
  }
  const phone = await pairPage('/remoto', 'Teléfono', { width: 390, height: 844 })
  await phone.getByTestId('press-nextPart').waitFor()
  await phone.locator('[data-testid=press-toggleLyricsOnly][aria-pressed=false]').waitFor()
  await phone.getByTestId('press-toggleLyricsOnly').click()
  await phone.locator('[data-testid=press-toggleLyricsOnly][aria-pressed=true]').waitFor()
  const stage = await pairPage('/escenario', 'Escenario', { width: 1280, height: 720 })
  await stage.getByTestId('stage-current').waitFor()
  const overlay = await (await browser.newContext({ viewport: { width: 1920, height: 1080 } })).newPage()
  const { token } = await host('add_broadcast_device')
  await overlay.goto(`${base}/superposicion#t=${token}`)
  for (let i = 0; i < 100 && (await host('get_companion')).devices.filter(d => d.connected).length < 3; i++) await sleep(100)
  await sleep(3000)
  const onPss = totalPss(treePss(hostPid))

  // Phone press → wall frame.
  const wallPeriod = await inWindow(wall, framePeriod)
  await inWindow(wall, recordFrames, '[data-testid=stage-screen]')
  await phone.evaluate(() => {
    window.__pressed = []
    document.addEventListener('click', () => window.__pressed.push(performance.timeOrigin + performance.now()), { capture: true })
  })
  for (let i = 0; i < presses; i++) {
    await phone.getByTestId(i % 4 < 2 ? 'press-nextPart' : 'press-previousPart').click()
    await sleep(150 + Math.random() * 100)
  }
  await sleep(500)
  const pressLags = lagsOf(await phone.evaluate(() => window.__pressed), await inWindow(wall, () => window.__drawn))

  // Operator's key → stage display frame.
  const stagePeriod = await stage.evaluate(framePeriod)
  await stage.evaluate(recordFrames, '[data-testid=stage-current]')
  await app.sessionRequest('POST', '/window', { handle: operator })
  await app.run(() => {
    window.__keyed = []
    window.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') window.__keyed.push(performance.timeOrigin + e.timeStamp)
    }, { capture: true })
  })
  for (let i = 0; i < presses; i++) {
    await keys(i % 4 < 2 ? '\uE014' : '\uE012')
    await sleep(150 + Math.random() * 100)
  }
  await sleep(500)
  const keyLags = lagsOf((await app.run(() => window.__keyed)).v, await stage.evaluate(() => window.__drawn))

  for (const [name, lags] of [['phone press', pressLags], ['operator key', keyLags]]) {
    if (lags.some(Number.isNaN)) throw new Error(`a ${name} drew nothing: ${JSON.stringify(lags)}`)
  }
  const rows = [
    ['press on the phone\'s remote → frame drawn on the wall', pressLags, wallPeriod, 'frame period of the wall'],
    ['key on the operator\'s page → frame drawn on the stage display', keyLags, stagePeriod, 'frame period of the stage display'],
  ]
  for (const [what, lags, period, reference] of rows) {
    const p50 = percentile(lags, 0.5)
    const p99 = percentile(lags, 0.99)
    const frames = v => `${(v / period).toFixed(2)} frames`
    record({ group, figure: `${what}, p50 (${frames(p50)})`, unit: 'ms', value: p50, p95: p95(lags), runs: lags.length, reference, refValue: period, note: `${presses} presses; frame period = median rAF interval in that window` })
    record({ group, figure: `${what}, p99 (${frames(p99)})`, unit: 'ms', value: p99, runs: lags.length, reference, refValue: period })
  }
  const mib = kib => +(kib / 1024).toFixed(1)
  record({ group, figure: 'PSS with the companion on and three clients (remote, stage, overlay), host + WebKit', unit: 'MiB', value: mib(onPss), runs: 1, reference: 'same program, same hymn and wall, companion off', refValue: mib(offPss), note: `one start; ${mib(onPss - offPss)} MiB added` })
  console.error(`bench: companion lags phone→wall ${JSON.stringify(pressLags.map(Math.round))}`)
}
finally {
  await browser?.close().catch(() => {})
  await app.stop()
  app.cleanup()
}
