// Memory while a service plan is stepped, in the real window: ten planned hymns whose tracks play
// from the local library into a private sound server, stepped with N to the last and P back to the
// first, again and again, each hymn playing for DWELL ms. The PSS of the host and its WebKit
// processes after 100 hymn changes beside the same reading after 10, in the same window, on the
// same hymn (10 and 100 changes land on the same place of the walk).
//   CHANGES (default 100), DWELL (default 2000 ms), PLAN_LOG=1 prints a reading every 10 changes,
//   PROJECTION=1 opens the projection window on a second monitor first.
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT, makeXdg } from '../test/e2e/desktop/driver.mjs'
import { startSoundServer } from '../test/e2e/desktop/rehearsal-page.mjs'
import { hymnTrackFileName } from '../app/utils/catalogue.ts'
import { median, record } from './rows.mjs'
import { totalPss, treePss } from './pss.mjs'

const CHANGES = Number(process.env.CHANGES ?? 100)
const DWELL = Number(process.env.DWELL ?? 2000)
const EARLY = 10
const sleep = ms => new Promise(r => setTimeout(r, ms))
const mib = kib => +(kib / 1024).toFixed(1)

const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const planned = hymns.filter(h => h.number >= 100 && h.hasSrt).slice(0, 10)
const xdg = makeXdg()

// Tracks of two and a half to four minutes (2.4 to 3.9 MB), each its own, as a real pack's are.
const lib = join(xdg.library, 'cantado')
mkdirSync(lib, { recursive: true })
for (const [i, h] of planned.entries()) {
  const wav = join(xdg.root, `${i}.wav`)
  const mp3 = join(xdg.root, `${i}.mp3`)
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', wav, 'synth', String(150 + 10 * i), 'sine', String(300 + 20 * i), 'vol', '0.1'])
  execFileSync('lame', ['--quiet', '-b', '128', wav, mp3])
  writeFileSync(join(lib, hymnTrackFileName(h, h.number)), readFileSync(mp3))
}

const sound = await startSoundServer(join(xdg.root, 'sound'))
const app = new Desktop({ xdg, env: { PULSE_SERVER: sound.address }, twoScreens: !!process.env.PROJECTION })

/** The program this bench started: the child of its own WebDriver server. */
function programPid() {
  const driver = app.children.find(c => c.spawnargs[0] === 'WebKitWebDriver')
  const line = execFileSync('ps', ['--ppid', String(driver.pid), '-o', 'pid=,comm='], { encoding: 'utf8' })
    .split('\n').map(l => l.trim().split(/\s+/)).find(([, comm]) => comm === 'landing_orvela')
  if (!line) throw new Error('the program is not running')
  return Number(line[0])
}

async function press(key) {
  await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }] })
  await app.sessionRequest('DELETE', '/actions')
}

// WebKitGTK's media stack now and then fails a local track (it asks for a byte range starting at
// the very end of the Blob, which the Blob loader refuses). The player loads it again, spaced out,
// five times in all; should every one fail it falls to the remote address, unreachable here, and
// offers "Reintentar". The walk presses it and
// counts it, so that the figure is still measured and the failures are told beside it.
let retried = 0
async function playing(id) {
  for (;;) {
    const state = await app.waitFor((id) => {
      const el = document.querySelector('audio')
      if (location.pathname !== `/online/${id}` || !el) return null
      if (!el.paused && el.currentTime > 0.3) return 'playing'
      const alert = document.querySelector('[role=alert]')
      return alert && [...alert.querySelectorAll('button')].some(b => b.textContent.trim() === 'Reintentar') ? 'failed' : null
    }, {
      timeout: 60_000,
      args: [id],
      describe: () => {
        const el = document.querySelector('audio')
        return { path: location.pathname, paused: el?.paused, time: el?.currentTime, src: el?.querySelector('source')?.getAttribute('src'), error: el?.error?.code, notice: document.querySelector('[role=alert], [role=status]')?.textContent }
      },
    })
    if (state === 'playing') return
    if (++retried > 20) throw new Error(`${retried} local tracks failed to load`)
    await app.run(() => [...document.querySelectorAll('[role=alert] button')].find(b => b.textContent.trim() === 'Reintentar').click())
  }
}

/**
 * PSS by process, in KiB, while the hymn plays: the median of 20 readings half a second apart,
 * since the engine's garbage comes and goes by tens of MiB between its collections.
 */
async function pssNow() {
  const pid = programPid()
  const readings = []
  for (let i = 0; i < 20; i++) {
    readings.push(treePss(pid))
    await sleep(500)
  }
  const totals = readings.map(totalPss)
  return readings[totals.indexOf(median(totals))]
}

const log = text => process.env.PLAN_LOG && console.error(`plan memory: ${text}`)
const partsOf = byName => Object.entries(byName).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${mib(v)}`).join(', ')

try {
  log('tracks written')
  await app.start()
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
  const plan = {
    format: 'orvela-culto',
    version: 2,
    entries: planned.map(h => ({ item: { kind: 'hymn', id: String(h.id) }, label: String(h.number), title: h.title, rendition: 'cantado', skip: [], repeatRefrain: false })),
  }
  await app.run((text) => {
    localStorage.setItem('orvela-culto-v2', text)
    location.reload()
  }, JSON.stringify(plan))
  await app.waitFor(n => document.querySelectorAll('[data-testid=plan-entries] li').length === n, { timeout: 60_000, args: [planned.length] })
  log('plan stored')
  if (process.env.PROJECTION) {
    await app.click('[data-testid=projection-toggle]')
    await app.waitFor(() => !!document.querySelector('[aria-label="Cerrar proyección"]'), { timeout: 30_000 })
  }
  await app.run(id => document.querySelector(`[data-testid=plan-entries] li[data-entry="${id}"] a`).click(), planned[0].id)
  await playing(planned[0].id)
  log('first hymn plays')

  let at = 0
  let step = 1
  let early = null
  for (let change = 1; change <= CHANGES; change++) {
    if (at + step < 0 || at + step >= planned.length) step = -step
    at += step
    await press(step > 0 ? 'n' : 'p')
    await playing(planned[at].id)
    await sleep(DWELL)
    if (change === EARLY) early = await pssNow()
    if (change % 10 === 0) log(`${change} changes, ${mib(totalPss(treePss(programPid())))} MiB`)
  }
  const late = await pssNow()
  record({
    group: 'Start and memory (real window)',
    figure: `PSS after ${CHANGES} hymn changes through a plan, host + WebKit processes`,
    unit: 'MiB',
    value: mib(totalPss(late)),
    runs: 1,
    reference: `the same window after ${EARLY} changes`,
    refValue: mib(totalPss(early)),
    note: `10 planned hymns stepped with N and P, each playing ${DWELL / 1000} s; ${retried} local track load(s) failed in WebKit and were retried with Reintentar; after ${EARLY}: ${partsOf(early)}; after ${CHANGES}: ${partsOf(late)}`,
  })
}
finally {
  await app.stop()
  await sound.stop()
  app.cleanup()
}
