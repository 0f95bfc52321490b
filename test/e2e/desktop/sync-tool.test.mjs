// The sync tool in the real window: the library's local track plays, a mark without a loaded
// track is refused with a message, and the files go through the save dialog.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT, makeXdg } from './driver.mjs'
import { click, panelWhen } from './audio-panel-page.mjs'
import { startSoundServer } from './rehearsal-page.mjs'
import { buildDemo } from '../../../scripts/data/demo-pack.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-sync-tool'
const xdg = makeXdg()
const saved = join(xdg.root, 'saved')
let sound
let app
let hymn

/** The hymn with the fewest sung words, so that marking all of them is quick. */
function shortestHymn() {
  const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
  const words = h => h.sequence.reduce((n, step) => {
    const part = h.verses.find(v => v.id === step.verseId)?.contents.find(c => c.id === step.verseContentId)
    return n + (part ? part.content.split(/\s+/).filter(Boolean).length : 0)
  }, 0)
  return hymns.map(h => ({ h, n: words(h) })).sort((a, b) => a.n - b.n)[0]
}

async function press(key) {
  await app.sessionRequest('POST', '/actions', {
    actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
  })
}

async function page() {
  const out = await app.run(() => ({
    src: document.querySelector('audio')?.currentSrc ?? '',
    duration: document.querySelector('audio')?.duration ?? 0,
    playing: !(document.querySelector('audio')?.paused ?? true),
    count: document.querySelector('[data-testid=sync-count]')?.textContent.replace(/\s+/g, ' ').trim() ?? null,
    notice: document.querySelector('[data-testid=sync-notice]')?.textContent.trim() ?? null,
  }))
  assert.ok(out.ok, JSON.stringify(out))
  return out.v
}

async function openTool() {
  await app.navigate('app://localhost/sincronizar')
  await app.waitFor(() => !!document.querySelector('[data-testid=sync-hymn]'), { timeout: 30_000 })
  // The picker, as a user would: the hymn's number, then its result.
  const input = await app.sessionRequest('POST', '/element', { using: 'css selector', value: 'input[placeholder^="Buscar himno"]' })
  await app.sessionRequest('POST', `/element/${Object.values(input)[0]}/value`, { text: String(hymn.h.number) })
  await app.waitFor(() => !!document.querySelector('[data-testid=sync-picker-results] button'))
  await click(app, '[data-testid=sync-picker-results] button')
  await app.waitFor(n => document.querySelector('[data-testid=sync-hymn]')?.textContent.includes(`${n}`), { args: [hymn.h.number] })
}

before(async () => {
  hymn = shortestHymn()
  mkdirSync(saved, { recursive: true })
  mkdirSync(SHOTS, { recursive: true })
  const demo = await buildDemo({ hymns: [hymn.h.number], jobs: 2, out: join(xdg.root, 'demo'), zip: true, log: () => {} })
  sound = await startSoundServer(join(xdg.root, 'sound'))
  app = await new Desktop({
    xdg,
    env: { ORVELA_TEST_OPEN_PATH: demo.zipFile, ORVELA_TEST_SAVE_DIR: saved, PULSE_SERVER: sound.address },
  }).start()
  await app.waitFor(() => location.pathname.startsWith('/online') && !!document.querySelector('[data-testid=audio-banner]'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  await sound?.stop()
  app?.cleanup()
})

test('without a local track and without internet a mark is refused with a message', async () => {
  await openTool()
  // The local track is not there and the remote one cannot be reached: no address is left to try.
  await app.waitFor(() => {
    const el = document.querySelector('audio')
    return el?.networkState === HTMLMediaElement.NETWORK_NO_SOURCE && !!el.querySelector('source')?.getAttribute('src')?.startsWith('http')
  }, { timeout: 30_000 })
  await press(' ')
  await app.waitFor(() => !!document.querySelector('[data-testid=sync-notice]')?.textContent.trim())
  const state = await page()
  assert.equal(state.notice, 'No se puede marcar: la pista de este himno no se pudo cargar.')
  assert.equal(state.count, `Palabra 0 de ${hymn.n}`)
  await app.screenshot(join(SHOTS, 'sync-refused.png'))
})

test('with the pack imported the local track plays, every word is marked and the files are saved', async () => {
  await app.navigate('app://localhost/online')
  await app.waitFor(() => !!document.querySelector('[data-testid=audio-import-file]'), { timeout: 30_000 })
  await click(app, '[data-testid=audio-import-file]')
  await panelWhen(app, p => p.progress === null && p.case === 'partial')
  await openTool()
  await app.waitFor(() => document.querySelector('audio')?.duration > 0, { timeout: 30_000 })
  assert.match((await page()).src, /^blob:/)

  await press('p')
  await app.waitFor(() => document.querySelector('audio')?.currentTime > 0.5, { timeout: 30_000 })
  // Each press marks the next word once the page has taken the one before.
  for (let i = 1; i <= hymn.n; i++) {
    await press(' ')
    await app.waitFor(count => document.querySelector('[data-testid=sync-count]')?.textContent.replace(/\s+/g, ' ').trim().startsWith(count), { args: [`Palabra ${i} de`] })
  }
  await app.waitFor(() => !!document.querySelector('[data-testid=sync-output]'), { timeout: 10_000 })
  assert.equal((await page()).count, `Palabra ${hymn.n} de ${hymn.n}`)

  await click(app, '[data-testid=sync-output] button')
  const srt = join(saved, `${hymn.h.number}.srt`)
  await app.waitFor(() => document.querySelector('[data-testid=sync-notice]')?.textContent.includes('guardado en'))
  assert.equal((await page()).notice, `${hymn.h.number}.srt guardado en ${srt}`)
  await app.screenshot(join(SHOTS, 'sync-saved.png'))
  const text = readFileSync(srt, 'utf8')
  assert.equal(text.match(/-->/g)?.length, hymn.n)
  assert.doesNotMatch(text, /^00:00:00,000 -->/m)
})
