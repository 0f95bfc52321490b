// Today's service plan in the real window: hymns added from their pages while their tracks play
// from the imported demo pack, the plan still there after the program is closed and started
// again, and "Siguiente himno" (button and key) going on to the next planned hymn.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg, ROOT, until } from './driver.mjs'
import { openFromSearch, startSoundServer, timingFile } from './rehearsal-page.mjs'
import catalogue from '../../../public/data/himnos.json' with { type: 'json' }

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-service-plan'
const HYMNS = [219, 42]
const xdg = makeXdg()
let sound
let app

async function startProgram() {
  const started = await new Desktop({ xdg, env: { PULSE_SERVER: sound.address } }).start()
  await started.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
  return started
}

async function click(css, using = 'css selector') {
  await app.click(css, using)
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
  }, { timeout: 60_000, args: [number, position], describe: playerShown })
}

// Which of the conditions above never came true.
function playerShown() {
  const el = document.querySelector('audio')
  return {
    path: location.pathname,
    shown: document.querySelector('[data-testid=plan-position]')?.textContent.trim() ?? null,
    paused: el?.paused ?? null,
    time: el?.currentTime ?? null,
    src: el?.querySelector('source')?.getAttribute('src') ?? '',
    error: el?.error?.code ?? null,
    readyState: el?.readyState ?? null,
    bar: document.querySelector('[data-testid=control-bar]')?.innerText.replace(/\s+/g, ' ').slice(0, 200) ?? null,
  }
}

/** The hymns of the plan as the web view's local storage database on disk holds it, or null. */
function storedPlan() {
  const db = join(xdg.data, 'org.orvela.Zorvana', 'localstorage', 'app_localhost_0.localstorage')
  if (!existsSync(db)) return null
  try {
    const hex = execFileSync('sqlite3', [db, 'SELECT hex(value) FROM ItemTable WHERE key = \'orvela-culto-v2\''], { encoding: 'utf8' }).trim()
    return hex ? JSON.parse(Buffer.from(hex, 'hex').toString('utf16le')).entries.map(e => Number(e.item.id)) : null
  }
  catch {
    return null // being written
  }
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
  // The window is closed once the web view has written the plan to its storage on disk.
  await until(() => storedPlan()?.join() === HYMNS.join(), 'the plan is on disk')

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

test('a verse left out on the list is never on screen while its hymn plays through, and the sound leaves it too', async () => {
  await click('[data-testid=control-bar] button[aria-label="Volver"]')
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=plan-entries]'))
  const hymn = catalogue.hymns.find(h => h.id === HYMNS[0])
  const verse = n => hymn.verses.find(v => v.number === n)
  const stepOf = n => hymn.sequence.findIndex(s => s.verseId === verse(n).id)
  const cues = timingFile(hymn.id)
  // The first words of a verse as the stage lights them.
  const firstLine = (n) => {
    const from = hymn.sequence[stepOf(n)].timestamp
    const to = hymn.sequence[stepOf(n) + 1]?.timestamp ?? Number.POSITIVE_INFINITY
    return cues.filter(c => c.times.start >= from && c.times.start < to).slice(0, 3).map(c => c.text).join(' ')
  }
  const skippedFrom = hymn.sequence[stepOf(2)].timestamp
  const skippedTo = hymn.sequence[stepOf(2) + 1].timestamp

  await click(`[data-testid=plan-entries] li[data-entry="${hymn.id}"] [data-testid=plan-verses]`)
  await click(`//*[@data-testid="plan-verses-${hymn.id}"]//label[normalize-space()="Estrofa 2"]`, 'xpath')
  await press('\uE00C')
  await app.waitFor(id => JSON.parse(localStorage.getItem('orvela-culto-v2')).entries.find(e => e.item.id === String(id)).skip.join() === '2', { args: [hymn.id] })

  await click(`[data-testid=plan-entries] li[data-entry="${hymn.id}"] a`)
  await playingHymn(hymn.id, '1 de 2')
  // Every painted frame from here on: the stage's words and the track's time.
  await app.run(() => {
    const frames = []
    window.__planFrames = frames
    const loop = () => {
      const el = document.querySelector('audio')
      frames.push({ t: el.currentTime, stage: document.querySelector('[data-testid=stage-screen]').textContent.replace(/\s+/g, ' ') })
      requestAnimationFrame(loop)
    }
    requestAnimationFrame(loop)
  })
  await app.waitFor(t => document.querySelector('audio').currentTime > t, { timeout: 90_000, args: [skippedTo + 3] })
  await app.screenshot(join(SHOTS, 'desktop-planned-hymn-verse.png'))
  const frames = (await app.run(() => window.__planFrames)).v

  assert.deepEqual(frames.filter(f => f.stage.includes(firstLine(2))), [], 'verse 2 never shown')
  assert.ok(frames.some(f => f.stage.includes(firstLine(1))), 'verse 1 shown')
  assert.ok(frames.some(f => f.stage.includes(firstLine(3))), 'verse 3 shown')
  const inside = frames.filter(f => f.t > skippedFrom + 0.6 && f.t < skippedTo - 0.6)
  assert.deepEqual(inside, [], 'the track never played inside verse 2')
})
