// The projection window on a real two-monitor desktop (Xorg dummy outputs and openbox): it fills
// the projector, follows the operator's hymn page while a real track plays (with "Abrir en vivo
// directamente", the one-step way), never shows the list, cannot reach the host, and survives the
// projector being unplugged.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg, until } from './driver.mjs'
import { catalogueTrackNames, RENDITIONS, writeZip } from '../../../scripts/e2e/pack-fixtures.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-projection'
const TITLE = 'Orvela Zorvana · Proyección'
const OPERATOR = { x: 0, y: 0, width: 1280, height: 720 }
const PROJECTOR = { x: 1280, y: 0, width: 1920, height: 1080 }
const KEY = { right: '\uE014', enter: '\uE007' }
const TRACK_SECONDS = 20

const sleep = ms => new Promise(r => setTimeout(r, ms))
const xdg = makeXdg()
let app
let pulse
let operatorHandle

// ---- the desktop around the program ----

/** A private PulseAudio server with a null sink: the track really plays, nobody hears it. */
async function startPulse(dir) {
  mkdirSync(dir, { recursive: true })
  const socket = join(dir, 'pulse.sock')
  const child = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '-L', 'module-null-sink',
    '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`], {
    env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir },
    stdio: 'ignore',
  })
  await until(() => existsSync(socket), 'the sound server listens')
  return { child, server: `unix:${socket}` }
}

/** A pack whose first hymn has a real tone of TRACK_SECONDS as its sung track; the rest are stubs. */
function writeTonePack(path) {
  const tone = join(xdg.root, 'tone.mp3')
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', tone, 'synth', String(TRACK_SECONDS), 'sine', '440', 'vol', '0.2'])
  const track = readFileSync(tone)
  const names = catalogueTrackNames()
  const entries = []
  for (const rendition of RENDITIONS) {
    names.forEach((name, i) => {
      const data = rendition === 'cantado' && i === 0 ? track : Buffer.from(`ID3 ${rendition} ${i + 1}\n`)
      entries.push({ name: `orvela-audios/${rendition}/${name}`, data })
    })
  }
  return writeZip(path, entries)
}

/** xwininfo's answer; asked again when a window vanishes while it walks the tree. */
function windowTree(args) {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync('xwininfo', ['-display', app.display, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] })
    }
    catch (error) {
      if (attempt === 5) throw error
    }
  }
}

/** Top-level windows with exactly this title: size and position on the root window. */
function windowsTitled(title) {
  const tree = windowTree(['-root', '-tree'])
  return tree.split('\n')
    .filter(line => line.includes(`"${title}":`))
    .map((line) => {
      const m = line.match(/(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)/)
      return { width: Number(m[1]), height: Number(m[2]), x: Number(m[3]), y: Number(m[4]) }
    })
}

/** The window's centre is on `area` (a frame may stick out by its border). */
function centredOn(win, area) {
  const cx = win.x + win.width / 2
  const cy = win.y + win.height / 2
  return cx >= area.x && cx < area.x + area.width && cy >= area.y && cy < area.y + area.height
}

async function waitUntil(check, what, timeout = 15_000) {
  const end = Date.now() + timeout
  let last
  while (Date.now() < end) {
    last = await check()
    if (last) return last
    await sleep(100)
  }
  throw new Error(`timed out waiting until ${what}`)
}

const crop = area => `${area.width}x${area.height}+${area.x}+${area.y}`

/** Mean brightness (0 to 1) of an area of a screenshot. */
function brightness(file, area) {
  return Number(execFileSync('convert', [file, '-crop', crop(area), '+repage', '-colorspace', 'gray', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' }))
}

/** Both monitors as they are now: one picture each. */
async function shootMonitors(name) {
  const whole = join(SHOTS, `${name}.png`)
  await app.screenshot(whole)
  for (const [label, area] of [['operador', OPERATOR], ['proyector', PROJECTOR]]) {
    execFileSync('convert', [whole, '-crop', crop(area), '+repage', join(SHOTS, `${name}-${label}.png`)])
  }
  return whole
}

// ---- the program ----

async function press(...keys) {
  const actions = keys.flatMap(k => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }])
  await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] })
}

async function click(selector) {
  await app.click(selector)
}

/** Runs `fn` in the projection window's page, then comes back to the operator's. */
async function inProjection(fn, ...args) {
  const handles = await app.sessionRequest('GET', '/window/handles')
  const other = handles.find(h => h !== operatorHandle)
  assert.ok(other, 'the projection has a page')
  await app.sessionRequest('POST', '/window', { handle: other })
  try {
    return await app.run(fn, ...args)
  }
  finally {
    await app.sessionRequest('POST', '/window', { handle: operatorHandle })
  }
}

async function projectionShows(check, what) {
  return await waitUntil(async () => {
    const out = await inProjection(check).catch(() => null)
    return out?.ok && out.v
  }, what)
}

const host = (command, args) => app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), command, args)

async function projectionState() {
  const out = await host('get_projection', {})
  assert.ok(out.ok, JSON.stringify(out))
  return out.v
}

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  pulse = await startPulse(join(xdg.root, 'pulse'))
  app = await new Desktop({ xdg, twoScreens: true, env: { PULSE_SERVER: pulse.server } }).start()
  operatorHandle = await app.sessionRequest('GET', '/window')
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=projection-toggle]'), { timeout: 60_000 })
  const zip = writeTonePack(join(xdg.root, 'orvela-audios.zip'))
  const imported = await host('import_audio_zip', { zipPath: zip })
  assert.ok(imported.ok && imported.v.ready, JSON.stringify(imported))
  // "Abrir en vivo directamente": the hymn's page stays the stage beside the projection, in one step
  // as before the console (console.test.mjs drives the console).
  await app.run(() => {
    localStorage.setItem('orvela-en-vivo-directo', '1')
    location.reload()
  })
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=projection-toggle]'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  pulse?.child.kill('SIGTERM')
  app?.cleanup()
})

test('GDK sees both monitors; the menu names them and the operator\'s', async () => {
  const state = await projectionState()
  assert.deepEqual(state, {
    open: false,
    monitor: '',
    chosen: '',
    monitors: [
      { number: 1, connector: 'DUMMY0', model: '', width: 1280, height: 720, operator: true },
      { number: 2, connector: 'DUMMY1', model: '', width: 1920, height: 1080, operator: false },
    ],
  })
  await click('[data-testid=projection-screens]')
  const items = await app.waitFor(() => {
    const texts = [...document.querySelectorAll('[role=menu] [role=menuitemcheckbox], [role=menu] [role=menuitem]')].map(e => e.textContent.trim())
    return texts.length >= 3 && texts
  })
  assert.deepEqual(items, ['1 · DUMMY0 · 1280 × 720 (esta ventana)', '2 · DUMMY1 · 1920 × 1080', 'Identificar pantallas'])
  await press('\uE00C') // Escape closes the menu
  await app.waitFor(() => !document.querySelector('[role=menu]'))
})

test('"Abrir proyección" fills the projector; the operator window stays on its monitor', async () => {
  await click('[data-testid=list-header] [aria-label="Abrir proyección"]')
  const [projection] = await waitUntil(() => {
    const found = windowsTitled(TITLE)
    return found.length === 1 && found[0].width === PROJECTOR.width && found
  }, 'the projection window fills the projector')
  assert.deepEqual(projection, PROJECTOR)
  const [operator] = windowsTitled('Orvela Zorvana')
  assert.ok(centredOn(operator, OPERATOR), JSON.stringify(operator))
  await app.waitFor(() => !!document.querySelector('[data-testid=list-header] [aria-label="Cerrar proyección"]'))
  const state = await projectionState()
  assert.equal(state.open, true)
  assert.equal(state.monitor, 'DUMMY1')
  assert.equal(await inProjection(() => location.pathname).then(o => o.v), '/proyeccion')
})

test('the projection page cannot call the host', async () => {
  assert.equal((await inProjection(() => typeof window.__ORVELA_HOST__)).v, 'undefined')
  // Even a request written by hand is turned away: the ipc scheme answers only the operator's view.
  for (const command of ['get_audio_status', 'open_projection', 'event:listen']) {
    const out = await inProjection(async (c) => {
      const response = await fetch(`ipc://localhost/${c}`, { method: 'POST', body: '{"monitor":""}' })
      return `${response.status} ${await response.text()}`
    }, command)
    assert.deepEqual(out, { ok: true, v: '403 Vista no permitida' }, command)
  }
})

test('a playing hymn is on the wall; "b" blacks it out and a second "b" brings it back', async () => {
  // Opened as a user does: its number and Enter in the search field.
  await click('#searchHymn')
  await press('1', KEY.enter)
  await app.waitFor(() => location.pathname === '/online/1')
  const playing = await app.waitFor(() => {
    const audio = document.querySelector('audio')
    return audio && !audio.paused && audio.currentTime > 0.3 && { time: audio.currentTime, duration: audio.duration }
  }, { timeout: 30_000 })
  assert.ok(Math.abs(playing.duration - TRACK_SECONDS) < 0.5, JSON.stringify(playing))
  await projectionShows(() => !!document.querySelector('[data-testid=title-card]')?.textContent.includes('Su “ven” de amor'), 'the title card is on the wall')

  // Next part: the track jumps to the first part's cue and the wall shows its words.
  await press(KEY.right)
  const firstLine = await app.waitFor(() => document.querySelector('[data-testid=lyric-block]')?.textContent.trim().slice(0, 30))
  await projectionShows(
    () => document.querySelector('[data-testid=lyric-block]')?.textContent.trim().slice(0, 30) || false,
    'the first part is on the wall',
  ).then(text => assert.equal(text, firstLine))
  const lit = await shootMonitors('1-himno')
  assert.ok(brightness(lit, PROJECTOR) > 0.01, 'words are drawn on the projector')

  await press('b')
  await projectionShows(() => !!document.querySelector('[data-testid=stage-black]'), 'the wall is black')
  const dark = await shootMonitors('2-negro')
  assert.ok(brightness(dark, PROJECTOR) < 0.002, `projector black: ${brightness(dark, PROJECTOR)}`)
  assert.ok(brightness(dark, OPERATOR) > 0.01, 'the operator still sees the hymn')

  await press('b')
  await projectionShows(() => !document.querySelector('[data-testid=stage-black]') && !!document.querySelector('[data-testid=lyric-block]'), 'the words are back')
  const back = await shootMonitors('3-de-nuevo')
  assert.ok(brightness(back, PROJECTOR) > 0.01, 'words drawn again')
  const [operator] = windowsTitled('Orvela Zorvana')
  assert.ok(centredOn(operator, OPERATOR), JSON.stringify(operator))
})

/** What the projection page shows, as one text: its path, then "list" and/or "stage". */
const wallContent = () => [
  location.pathname,
  document.querySelector('#searchHymn, [data-testid=results], [data-testid=result-count]') ? 'list' : '',
  document.querySelector('[data-testid=stage-screen]') ? 'stage' : '',
].filter(Boolean).join(' ')

test('when the hymn ends the operator goes back to the list, the wall never shows it', async () => {
  const seen = new Set()
  // A marker the test sends once the operator is on the list: messages from one page arrive in
  // the order they were sent, so by the marker the wall has been told everything the hymn page said.
  const listening = await inProjection(() => {
    window.__marker = false
    new BroadcastChannel('orvela-proyeccion').addEventListener('message', (e) => {
      if (e.data?.type === 'test-marker') window.__marker = true
    })
    return true
  })
  assert.ok(listening.ok, JSON.stringify(listening))
  // The wall is watched until the operator is back on the list, and until it has drawn what it was told by then.
  await waitUntil(async () => {
    const wall = await inProjection(wallContent)
    seen.add(wall.v)
    const operator = await app.run(() => location.pathname)
    return operator.v === '/online'
  }, 'the operator is back on the list', (TRACK_SECONDS + 10) * 1000)
  await app.run(() => new BroadcastChannel('orvela-proyeccion').postMessage({ type: 'test-marker' }))
  await projectionShows(() => window.__marker && new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true)))), 'the wall has drawn what the operator said')
  await shootMonitors('4-fin')
  const wall = await inProjection(wallContent)
  seen.add(wall.v)
  assert.deepEqual([...seen], ['/proyeccion stage'])
  const [projection] = windowsTitled(TITLE)
  assert.deepEqual(projection, PROJECTOR)
})

test('back on the list, "b" still blacks the wall and the list says so; a second "b" lifts it', async () => {
  await app.run(() => document.activeElement?.blur())
  await press('b')
  await projectionShows(() => !!document.querySelector('[data-testid=stage-black]'), 'the wall is black')
  assert.equal(await app.waitFor(() => document.querySelector('[data-testid=wall-state]')?.textContent.trim()), 'Pantalla en negro')
  await press('b')
  await app.waitFor(() => !document.querySelector('[data-testid=wall-state]'))
  await projectionShows(() => !document.querySelector('[data-testid=stage-black]'), 'the wall is lit again')
})

test('a monitor chosen in the menu takes the window and is remembered by its connector', async () => {
  const moved = await host('choose_projection_monitor', { monitor: 'DUMMY0' })
  assert.equal(moved.v.monitor, 'DUMMY0')
  await waitUntil(() => windowsTitled(TITLE)[0]?.width === OPERATOR.width, 'the window fills the first monitor')
  assert.deepEqual(windowsTitled(TITLE)[0], OPERATOR)

  await click('[data-testid=list-header] [data-testid=projection-screens]')
  await app.waitFor(() => [...document.querySelectorAll('[role=menu] [role=menuitemcheckbox]')].length === 2)
  await app.run(() => [...document.querySelectorAll('[role=menu] [role=menuitemcheckbox]')]
    .find(e => e.textContent.includes('DUMMY1')).click())
  await waitUntil(() => windowsTitled(TITLE)[0]?.width === PROJECTOR.width, 'the window is back on the projector')
  assert.deepEqual(windowsTitled(TITLE)[0], PROJECTOR)
  assert.equal((await app.run(() => localStorage.getItem('orvela-proyeccion-pantalla'))).v, 'DUMMY1')
  assert.equal((await projectionState()).chosen, 'DUMMY1')
})

test('"Identificar pantallas" shows each monitor\'s number for three seconds', async () => {
  const popups = () => {
    const tree = windowTree(['-root', '-children'])
    return tree.split('\n').filter(l => /\b360x360\+/.test(l)).map(l => l.match(/360x360\+(-?\d+)\+(-?\d+)/).slice(1).map(Number))
  }
  const out = await host('identify_monitors', {})
  assert.ok(out.ok, JSON.stringify(out))
  const shown = await waitUntil(() => popups().length === 2 && popups(), 'both numbers show')
  assert.deepEqual(shown.sort((a, b) => a[0] - b[0]), [[460, 180], [2060, 360]])
  await shootMonitors('5-identificar')
  await waitUntil(() => popups().length === 0, 'the numbers go away', 6000)
})

test('unplugging the projector closes its window; the program keeps answering', async () => {
  execFileSync('xrandr', ['-display', app.display, '--output', 'DUMMY1', '--off'])
  await waitUntil(() => windowsTitled(TITLE).length === 0, 'the projection window is gone')
  const status = await host('get_audio_status', {})
  assert.ok(status.ok && status.v.ready, JSON.stringify(status))
  const state = await projectionState()
  assert.equal(state.open, false)
  assert.deepEqual(state.monitors.map(m => m.connector), ['DUMMY0'])
  await app.waitFor(() => !!document.querySelector('[data-testid=list-header] [aria-label="Abrir proyección"]'))
  const [operator] = windowsTitled('Orvela Zorvana')
  assert.ok(centredOn(operator, OPERATOR), JSON.stringify(operator))
})

test('with one monitor the projection is an ordinary window; the projector back, it fills it again', async () => {
  await click('[data-testid=list-header] [aria-label="Abrir proyección"]')
  const [plain] = await waitUntil(() => windowsTitled(TITLE).length === 1 && windowsTitled(TITLE), 'an ordinary window opens')
  assert.deepEqual([plain.width, plain.height], [960, 540])
  assert.equal((await projectionState()).monitor, '')

  execFileSync('xrandr', ['-display', app.display, '--output', 'DUMMY1', '--mode', 'orvela-1080p', '--pos', '1280x0'])
  await waitUntil(() => windowsTitled(TITLE)[0]?.width === PROJECTOR.width, 'the window fills the projector again')
  assert.deepEqual(windowsTitled(TITLE)[0], PROJECTOR)
  assert.equal((await projectionState()).monitor, 'DUMMY1')

  await click('[data-testid=list-header] [aria-label="Cerrar proyección"]')
  await waitUntil(() => windowsTitled(TITLE).length === 0, 'the projection window closes')
})
