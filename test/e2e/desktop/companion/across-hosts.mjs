// Runs inside the program's namespace (companion-network.test.mjs sets the namespaces up): the
// real program under WebDriver, a phone (headless Chromium, phone-sized) in a second namespace on
// a private network, an outsider in a third on a public address. Each step prints "ok - …";
// any failure exits non-zero.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, writeFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { join } from 'node:path'
import { chromium } from 'playwright-core'
import { Desktop, makeXdg } from '../driver.mjs'
import { inNamespace } from './netns.mjs'

const PHONE_NS = process.env.ORVELA_NS_PHONE
const OUTSIDE_NS = process.env.ORVELA_NS_OUTSIDE
const HOST_IP = process.env.ORVELA_HOST_IP
const PUBLIC_HOST_IP = process.env.ORVELA_PUBLIC_HOST_IP
const SECOND_PHONE_IP = process.env.ORVELA_SECOND_PHONE_IP
const SHOTS = process.env.ORVELA_E2E_SHOTS ?? ''
const SECRET = 'ORVELA-SECRETO-NO-SALE'
const TRACK = '999 - Pista privada.mp3'
const sleep = ms => new Promise(r => setTimeout(r, ms))
const step = text => console.log(`ok - ${text}`)

async function until(check, what, timeout = 20_000) {
  const end = Date.now() + timeout
  let last
  while (Date.now() < end) {
    last = await check()
    if (last) return last
    await sleep(50)
  }
  throw new Error(`timed out waiting until ${what} (last: ${JSON.stringify(last)})`)
}

/** curl from a namespace: status and body (status 0: no answer). `from` picks the source address. */
function curl(ns, url, { from, headers = {}, method = 'GET', body } = {}) {
  const args = ['-s', '-o', '-', '-w', '\n%{http_code}', '--max-time', '5', '--path-as-is', '-X', method]
  if (from) args.push('--interface', from)
  for (const [k, v] of Object.entries(headers)) args.push('-H', `${k}: ${v}`)
  if (body !== undefined) args.push('--data-binary', body)
  args.push(url)
  let out
  try { out = inNamespace(ns, 'curl', args) }
  catch (e) { out = `${e.stdout ?? ''}` || '\n000' }
  const at = out.lastIndexOf('\n')
  return { status: Number(out.slice(at + 1)), body: out.slice(0, at) }
}

const upgrade = (origin, protocols) => ({
  'Connection': 'Upgrade', 'Upgrade': 'websocket', 'Sec-WebSocket-Version': '13',
  'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==', ...(origin ? { Origin: origin } : {}),
  ...(protocols ? { 'Sec-WebSocket-Protocol': protocols } : {}),
})

// ---- the program, with a library and a user file that must never leave it ----

const xdg = makeXdg()
mkdirSync(join(xdg.library, 'cantado'), { recursive: true })
writeFileSync(join(xdg.library, 'cantado', TRACK), `ID3 ${SECRET} track`)
mkdirSync(join(xdg.home, 'Documentos'), { recursive: true })
writeFileSync(join(xdg.home, 'Documentos', 'privado.txt'), SECRET)

// The port the program remembers is taken by something else.
const blocker = createServer(socket => socket.destroy())
await new Promise(r => blocker.listen(0, '0.0.0.0', r))
const takenPort = blocker.address().port
const savedFile = join(xdg.data, 'org.orvela.Zorvana', 'companion.json')
mkdirSync(join(xdg.data, 'org.orvela.Zorvana'), { recursive: true })
writeFileSync(savedFile, JSON.stringify({ port: takenPort, devices: [] }))

const wrapper = join(xdg.root, 'phone-chromium.sh')
writeFileSync(wrapper, `#!/bin/sh\nexec ip netns exec ${PHONE_NS} /usr/bin/chromium "$@"\n`, { mode: 0o755 })

let app
let browser
try {
  app = await Desktop.open({ xdg })
  const operator = await app.sessionRequest('GET', '/window')
  const host = async (command, args = {}) => {
    const out = await app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), command, args)
    if (!out.ok) throw new Error(`${command}: ${out.e}`)
    return out.v
  }
  // A dialog opening or closing over the element holds the click back until it is done.
  const click = selector => until(async () => {
    try {
      const el = await app.sessionRequest('POST', '/element', { using: 'css selector', value: selector })
      await app.sessionRequest('POST', `/element/${Object.values(el)[0]}/click`, {})
      return true
    }
    catch (error) {
      if (/not interactable|no such element|stale/.test(String(error))) return false
      throw error
    }
  }, `${selector} takes a click`)
  const keys = async (...values) => app.sessionRequest('POST', '/actions', {
    actions: [{ type: 'key', id: 'k', actions: values.flatMap(value => [{ type: 'keyDown', value }, { type: 'keyUp', value }]) }],
  })
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })

  // ---- off until the operator turns it on ----
  assert.equal((await host('get_companion')).enabled, false)
  step('off at start: the program listens on nothing')

  await click('[data-testid=companion-open]')
  await app.waitFor(() => !!document.querySelector('[data-testid=companion-panel] button[role=switch]'))
  await click('[data-testid=companion-panel] button[role=switch]')
  const busy = await app.waitFor(() => document.querySelector('[data-testid=companion-error]')?.textContent || false)
  assert.match(busy, new RegExp(`El puerto ${takenPort} está ocupado por otro programa`))
  const offered = (await host('get_companion')).offerPort
  assert.ok(offered && offered !== takenPort)
  await click('[data-testid=companion-error] button')
  const on = await until(async () => {
    const s = await host('get_companion')
    return s.enabled && s
  }, 'the companion is on')
  assert.equal(on.port, offered)
  assert.equal(JSON.parse(readFileSync(savedFile, 'utf8')).port, offered)
  await app.waitFor(() => !!document.querySelector('[data-testid=companion-qr]'))
  step(`a taken port ${takenPort} is said, ${offered} is offered, taken and remembered; the address and QR code show`)
  if (SHOTS) await app.screenshot(join(SHOTS, 'operador-panel.png'))
  await keys('\uE00C')
  const base = `http://${HOST_IP}:${offered}`

  // ---- refused from outside the church's network ----
  for (const path of ['/', '/remoto', '/ws', '/_nuxt/builds/latest.json']) {
    assert.equal(curl(OUTSIDE_NS, `http://${PUBLIC_HOST_IP}:${offered}${path}`).status, 403, path)
  }
  step('a public address gets 403 for every path')

  // ---- pairing, approved on the operator's screen ----
  browser = await chromium.launch({ executablePath: wrapper, args: ['--no-sandbox'] })
  const phoneContext = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true })
  const phone = await phoneContext.newPage()
  await phone.goto(`${base}/`)
  assert.equal(new URL(phone.url()).pathname, '/remoto')
  await phone.getByTestId('device-name').fill('Teléfono del director')
  await phone.getByTestId('device-pair').click()
  const code = (await phone.getByTestId('device-code').textContent()).trim()
  const asked = await app.waitFor(() => document.querySelector('[data-testid=pairing-request]')?.textContent || false)
  assert.ok(asked.includes(`Teléfono del director quiere conectarse (código ${code})`), asked)
  if (SHOTS) await app.screenshot(join(SHOTS, 'operador-solicitud.png'))
  await click('[data-testid=pairing-allow]')
  await phone.getByTestId('remote-status').filter({ hasText: 'Teléfono del director' }).waitFor()
  const token = await phone.evaluate(() => JSON.parse(localStorage.getItem('orvela-dispositivo')).token)
  const paired = (await host('get_companion')).devices
  assert.deepEqual(paired.map(d => [d.name, d.role, d.connected]), [['Teléfono del director', 'control', true]])
  assert.ok(!readFileSync(savedFile, 'utf8').includes(token), 'only a digest is kept')
  step(`the phone asked with code ${code}, the operator allowed it from the window; the host keeps no token`)

  // ---- a press on the phone steps the part on the wall ----
  await host('open_projection', { monitor: '' })
  let wall
  await until(async () => {
    wall = (await app.sessionRequest('GET', '/window/handles')).find(h => h !== operator)
    return wall
  }, 'the wall opens')
  const onWall = async () => {
    await app.sessionRequest('POST', '/window', { handle: wall })
    try {
      const out = await app.run(() => document.querySelector('[data-testid=lyric-block]')?.textContent.replace(/\s+/g, ' ').trim()
        ?? (document.querySelector('[data-testid=title-card]') ? 'title-card' : ''))
      return out.ok ? out.v : ''
    }
    finally { await app.sessionRequest('POST', '/window', { handle: operator }) }
  }
  // With the projection open the window is the console: hymn 1 waits in the preview, F5 sends it live.
  await click('#searchHymn')
  await keys('1', '\uE007')
  await app.waitFor(() => !!document.querySelector('[data-testid=console-preview-item]')?.textContent.includes('Su “ven” de amor'), { timeout: 30_000 })
  await app.run(() => document.activeElement?.blur())
  await keys('\uE035')
  await app.waitFor(() => !!document.querySelector('[data-testid=console-player]'), { timeout: 30_000 })
  await phone.locator('[data-testid=press-toggleLyricsOnly][aria-pressed=false]').waitFor()
  await phone.getByTestId('press-toggleLyricsOnly').click()
  await phone.locator('[data-testid=press-toggleLyricsOnly][aria-pressed=true]').waitFor()
  await until(async () => (await onWall()) === 'title-card', 'the wall shows the title card in lyrics only')
  const shown = []
  for (let i = 0; i < 2; i++) {
    const before = await onWall()
    await phone.getByTestId('press-nextPart').click()
    const after = await until(async () => {
      const t = await onWall()
      return t && t !== before && t
    }, 'the wall steps')
    shown.push(after)
    // The phone is told the same state: it shows the same words.
    await until(async () => (await phone.getByTestId('remote-wall').textContent()).replace(/\s+/g, ' ').trim() === after, 'the phone shows what the wall shows')
  }
  assert.notEqual(shown[0], shown[1])
  step('a press on the phone steps the part on the wall, and the phone shows the same part')
  if (SHOTS) await phone.screenshot({ path: join(SHOTS, 'remoto-telefono.png') })

  // ---- the broadcast overlay: the wall's lines over a transparent page ----
  const { token: castToken } = await host('add_broadcast_device')
  const cast = await (await browser.newContext({ viewport: { width: 1920, height: 1080 } })).newPage()
  await cast.goto(`${base}/superposicion?estilo=tercio#t=${castToken}`)
  const lines = (await cast.getByTestId('overlay-lines').textContent()).replace(/\s+/g, ' ').trim()
  assert.ok(lines && shown[1].includes(lines), `the overlay's "${lines}" is on the wall`)
  const band = await cast.getByTestId('overlay-lines').boundingBox()
  const shot = join(xdg.root, 'overlay.png')
  await cast.screenshot({ path: shot, omitBackground: true })
  const alpha = (...ops) => Number(execFileSync('convert', [shot, '-alpha', 'extract', ...ops, '-format', '%[fx:maxima]', 'info:'], { encoding: 'utf8' }))
  const [x0, y0, x1, y1] = [band.x, band.y, band.x + band.width, band.y + band.height].map(Math.round)
  assert.equal(alpha('-fill', 'black', '-draw', `rectangle ${x0 - 1},${y0 - 1} ${x1 + 1},${y1 + 1}`), 0, 'alpha 0 outside the lines')
  assert.ok(alpha('-crop', `${x1 - x0}x${y1 - y0}+${x0}+${y0}`) > 0.5, 'the lines are drawn')
  if (SHOTS) {
    execFileSync('convert', ['-size', '1920x1080', 'gradient:#3b5b7a-#a07040', '-fill', '#2a3a2a', '-draw', 'rectangle 0,700 1920,1080', shot, '-composite', join(SHOTS, 'superposicion-sobre-imagen.png')])
  }
  step('the overlay shows the wall\'s lines; outside them its page is fully transparent')

  // ---- the stage display: the same part, the operator's message until it is cleared ----
  const platform = await (await browser.newContext({ viewport: { width: 1280, height: 720 } })).newPage()
  await platform.goto(`${base}/escenario`)
  await platform.getByTestId('device-name').fill('Pantalla del escenario')
  await platform.getByTestId('device-pair').click()
  await app.waitFor(() => document.querySelector('[data-testid=pairing-request]')?.textContent.includes('Pantalla del escenario'))
  await click('[data-testid=pairing-allow]')
  await until(async () => (await platform.getByTestId('stage-current').textContent().catch(() => '')).replace(/\s+/g, ' ').trim() === shown[1], 'the stage display shows the wall\'s part')
  await app.waitFor(() => !!document.querySelector('[data-testid=console] [data-testid=companion-open]'))
  await click('[data-testid=console] [data-testid=companion-open]')
  const note = await app.sessionRequest('POST', '/element', { using: 'css selector', value: 'input[aria-label="Mensaje para el escenario"]' })
  await app.sessionRequest('POST', `/element/${Object.values(note)[0]}/value`, { text: 'Repetir el coro\uE007' })
  await platform.getByTestId('stage-note').filter({ hasText: 'Repetir el coro' }).waitFor()
  await phone.getByTestId('press-nextPart').click()
  await until(async () => (await onWall()) !== shown[1], 'the wall steps on')
  assert.equal(await platform.getByTestId('stage-note').textContent(), 'Repetir el coro', 'the message stays')
  if (SHOTS) await platform.screenshot({ path: join(SHOTS, 'escenario-mensaje.png') })
  await click('[data-testid=companion-panel] form button[type=button]')
  await platform.getByTestId('stage-note').waitFor({ state: 'detached' })
  await keys('\uE00C')
  step('the stage display shows the wall\'s part and the operator\'s message until it is cleared')

  // ---- nothing of the library, the host commands or the user's files ----
  const enc = encodeURIComponent(TRACK)
  const probes = [
    `/orvela/cantado/${enc}`, `/cantado/${enc}`, `/../orvela/cantado/${enc}`, `/%2e%2e/orvela/cantado/${enc}`,
    `/_nuxt/../../orvela/cantado/${enc}`, `/_nuxt/%2e%2e/%2e%2e/orvela/cantado/${enc}`, `/remoto/../orvela/cantado/${enc}`,
    `/srt/../orvela/cantado/${enc}`, `${xdg.library}/cantado/${enc}`, `/${xdg.home}/Documentos/privado.txt`,
    '/read_hymn_audio', '/ipc/read_hymn_audio', '/get_audio_status', '/online/1', '/data/himnos.json', '/sw.js',
  ]
  for (const path of probes) {
    const r = curl(PHONE_NS, `${base}${path}`)
    assert.ok(!r.body.includes(SECRET) && r.status !== 200, `${path}: ${r.status}`)
  }
  for (const command of ['read_hymn_audio', 'get_audio_status']) {
    const r = curl(PHONE_NS, `${base}/${command}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ hymnType: 'cantado', filename: TRACK }) })
    assert.ok(!r.body.includes(SECRET) && r.status >= 400, `POST /${command}: ${r.status}`)
  }
  // Even a paired device's connection carries no host command.
  const reply = await phone.evaluate(async ({ token, track }) => new Promise((resolve) => {
    const ws = new WebSocket(`ws://${location.host}/ws`, ['orvela', `token.${token}`])
    const heard = []
    ws.onopen = () => {
      ws.send(JSON.stringify({ type: 'invoke', command: 'read_hymn_audio', args: { hymnType: 'cantado', filename: track } }))
      ws.send(JSON.stringify({ type: 'press', action: 'read_hymn_audio' }))
      setTimeout(() => {
        ws.close()
        resolve(heard.join('\n'))
      }, 800)
    }
    ws.onmessage = e => heard.push(String(e.data))
  }), { token, track: TRACK })
  assert.ok(!reply.includes(SECRET) && !reply.includes('ID3'))
  step(`no path, command or frame reaches the library or the user's files (${probes.length + 3} tries)`)

  // ---- unpaired devices, other sites, refusals ----
  const stranger = await browser.newContext({ viewport: { width: 390, height: 844 } })
  const other = await stranger.newPage()
  await other.goto(`${base}/remoto`)
  const opened = await other.evaluate(() => new Promise((resolve) => {
    const ws = new WebSocket(`ws://${location.host}/ws`, ['orvela', 'token.adivinado'])
    ws.onopen = () => resolve('opened')
    ws.onclose = () => resolve('refused')
  }))
  assert.equal(opened, 'refused')
  await other.getByTestId('device-name').waitFor()
  const from = SECOND_PHONE_IP
  assert.equal(curl(PHONE_NS, `${base}/ws`, { from, headers: upgrade(base, 'orvela, token.adivinado') }).status, 401)
  assert.equal(curl(PHONE_NS, `${base}/ws`, { from, headers: upgrade('http://sitio.example', `orvela, token.${token}`) }).status, 403)
  assert.equal(curl(PHONE_NS, `${base}/ws/emparejar?nombre=x`, { from, headers: upgrade('http://sitio.example') }).status, 403)
  assert.equal(curl(PHONE_NS, `${base}/ws`, { from, headers: { Authorization: 'Bearer adivinado' } }).status, 401)
  assert.equal(curl(PHONE_NS, `${base}/ws`, { from, headers: { Authorization: 'Bearer otro' } }).status, 401)
  assert.equal(curl(PHONE_NS, `${base}/remoto`, { from }).status, 429, 'five refusals silence the address')
  assert.equal(curl(PHONE_NS, `${base}/remoto`).status, 200, 'the paired phone\'s address is not silenced')
  step('an unpaired device, a foreign origin and guessed tokens are refused; five refusals silence that address')

  // ---- "Quitar" cuts the phone off, from the console ----
  await app.waitFor(() => !!document.querySelector('[data-testid=console] [data-testid=companion-open]'))
  await click('[data-testid=console] [data-testid=companion-open]')
  await app.waitFor(() => !!document.querySelector('[data-testid=companion-devices]'))
  const cut = Date.now()
  await click('[data-testid=companion-devices] button[aria-label="Quitar Teléfono del director"]')
  await phone.getByTestId('device-notice').filter({ hasText: 'quitó este dispositivo' }).waitFor({ timeout: 10_000 })
  const cutMs = Date.now() - cut
  assert.equal(curl(PHONE_NS, `${base}/ws`, { headers: { Authorization: `Bearer ${token}` } }).status, 401)
  assert.deepEqual((await host('get_companion')).devices.map(d => d.name).sort(), ['Pantalla del escenario', 'Transmisión'])
  step(`"Quitar" closed the phone's connection (seen on the phone ${cutMs} ms after the click); its token opens nothing`)

  await host('disable_companion')
  assert.equal(curl(PHONE_NS, `${base}/remoto`).status, 0, 'nothing listens once off')
  step('switched off, nothing listens')
}
finally {
  await browser?.close().catch(() => {})
  await app?.stop()
  app?.cleanup()
  blocker.close()
  rmSync(wrapper, { force: true })
}
