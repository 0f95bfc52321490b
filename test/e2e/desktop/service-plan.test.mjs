// Today's service plan in the real window: hymns added from their pages while their tracks play
// from the imported demo pack, the plan still there after the program is closed and started
// again, and "Siguiente himno" (button and key) going on to the next planned hymn.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg, ROOT } from './driver.mjs'
import { openFromSearch, startSoundServer } from './rehearsal-page.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-service-plan'
const HYMNS = [219, 42]
const xdg = makeXdg()
let sound
let app

const sleep = ms => new Promise(r => setTimeout(r, ms))

async function startProgram() {
  const started = await new Desktop({ xdg, env: { PULSE_SERVER: sound.address } }).start()
  await started.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
  return started
}

async function element(css) {
  const found = await app.sessionRequest('POST', '/element', { using: 'css selector', value: css })
  return Object.values(found)[0]
}
async function click(css) {
  await app.sessionRequest('POST', `/element/${await element(css)}/click`, {})
}
async function press(key) {
  await app.sessionRequest('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
  })
  await app.sessionRequest('DELETE', '/actions')
}

/** Waits until the hymn page of `number` plays its track for real and shows `position`. */
async function playingHymn(number, position) {
  return await app.waitFor((n, pos) => {
    const el = document.querySelector('audio')
    const shown = document.querySelector('[data-testid=plan-position]')?.textContent.trim() ?? null
    if (location.pathname !== `/online/${n}` || !el || el.paused || el.currentTime < 0.5 || shown !== pos) return null
    return { time: el.currentTime, src: el.querySelector('source')?.getAttribute('src') ?? '' }
  }, { timeout: 60_000, args: [number, position] })
}

const planOnList = () => app.waitFor((count) => {
  const items = [...document.querySelectorAll('[data-testid=plan-entries] li')].map(li => Number(li.dataset.entry))
  return items.length === count ? items : null
}, { timeout: 30_000, args: [HYMNS.length] })

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  sound = await startSoundServer(join(xdg.root, 'sound'))
  const out = join(xdg.root, 'demo')
  execFileSync(process.execPath, ['scripts/data/demo-pack.mjs', '--hymns', HYMNS.join(','), '--jobs', '2', '--out', out], { cwd: ROOT, stdio: 'ignore' })
  app = await startProgram()
  const imported = await app.run(zipPath => window.__ORVELA_HOST__.invoke('import_audio_zip', { zipPath }), join(out, 'orvela-audios.zip'))
  assert.ok(imported.ok && imported.v.totalCount === HYMNS.length * 3, JSON.stringify(imported))
})

after(async () => {
  await app?.stop()
  sound?.stop()
  app?.cleanup()
})

test('hymns added from their pages are still planned, in order, after the program restarts', async () => {
  for (const [k, number] of HYMNS.entries()) {
    await openFromSearch(app, String(number))
    await app.waitFor(n => location.pathname === `/online/${n}` && !!document.querySelector('[data-testid=plan-controls]'), { args: [number] })
    await click('[data-testid=plan-controls] button[aria-label="Añadir al culto"]')
    const { time, src } = await playingHymn(number, `${k + 1} de ${k + 1}`)
    assert.ok(src.startsWith('blob:'), `the track comes from the library: ${src}`)
    assert.ok(time > 0.5)
    await click('[data-testid=control-bar] button[aria-label="Volver"]')
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'))
  }
  assert.deepEqual(await planOnList(), HYMNS)
  // Give the web view a moment to write its storage, as a user closing the window would.
  await sleep(1500)

  await app.stop()
  app = await startProgram()
  assert.deepEqual(await planOnList(), HYMNS)
  const text = await app.run(() => document.querySelector('[data-testid=service-plan]').innerText)
  assert.match(text.v, /Orden del culto/i)
  await app.screenshot(join(SHOTS, 'desktop-plan-list.png'))
})

test('"Siguiente himno" and the keys N and P move through the plan, each hymn playing', async () => {
  await click(`[data-testid=plan-entries] li[data-entry="${HYMNS[0]}"] a`)
  await playingHymn(HYMNS[0], '1 de 2')
  await app.screenshot(join(SHOTS, 'desktop-planned-hymn.png'))

  await click('[data-testid=plan-controls] button[aria-label="Siguiente himno"]')
  await playingHymn(HYMNS[1], '2 de 2')
  const disabled = await app.run(() => document.querySelector('[data-testid=plan-controls] button[aria-label="Siguiente himno"]').disabled)
  assert.equal(disabled.v, true, 'the last hymn has no next one')

  await press('p')
  await playingHymn(HYMNS[0], '1 de 2')
  await press('n')
  await playingHymn(HYMNS[1], '2 de 2')
})
