// A web process killed in the real window, mid-hymn: the operator's page and the wall load again
// where they were and the operator is told; a page that dies again at once stays down, with a
// button to try again, instead of loading in a loop. WebDriver's session ends with the first
// crash, so from there on the test watches the processes, the sound server and the screen.
import { describe, test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT, makeXdg } from './driver.mjs'
import { brightness, pressIn, programPid, readText, seekFill, shoot, sinkInputs, until, webProcesses } from './crash-page.mjs'
import { openFromSearch, startSoundServer } from './rehearsal-page.mjs'
import { hymnTrackFileName } from '../../../app/utils/catalogue.ts'

const PLAN_STORAGE_KEY = 'orvela-culto-v1'
const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-crash'
const TITLE = 'Orvela Zorvana'
const TRACK_SECONDS = 60
// Hymn 219's second part runs from 16 s to 29 s: the page is killed inside it.
const KILL_AFTER_S = 17
// Words of hymn 219's second and third parts, and not of its title card.
const LATER_PARTS = ['alabad', 'nombre', 'campos', 'dorados', 'sombras', 'ilumina', 'alumbra', 'peregrino']
const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const hymn = hymns.find(h => h.id === 219)
const other = hymns.find(h => h.id === 477)

mkdirSync(SHOTS, { recursive: true })

/** The library holds hymn 219's sung track only: a tone of TRACK_SECONDS. */
function writeLibrary(xdg) {
  const dir = join(xdg.library, 'cantado')
  mkdirSync(dir, { recursive: true })
  const wav = join(xdg.root, 'tone.wav')
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', wav, 'synth', String(TRACK_SECONDS), 'sine', '440', 'vol', '0.1'])
  execFileSync('lame', ['--quiet', '-b', '128', wav, join(dir, hymnTrackFileName(hymn, hymn.number))])
}

/** Where a window titled exactly `title` lies on the X screen. */
function windowArea(display, title) {
  const out = execFileSync('xwininfo', ['-display', display, '-name', title], { encoding: 'utf8' })
  const n = key => Number(new RegExp(`${key}:\\s+(-?\\d+)`).exec(out)[1])
  return { x: n('Absolute upper-left X'), y: n('Absolute upper-left Y'), width: n('Width'), height: n('Height') }
}

/** Hymn 219 opened from the search bar and played past KILL_AFTER_S; the seek bar's area on the screen. */
async function playPastTheKillPoint(app, windowAt) {
  // The list may still draw its search bar anew just after it has loaded.
  for (let attempt = 1; ; attempt++) {
    try {
      await openFromSearch(app, '219')
      break
    }
    catch (error) {
      if (attempt === 3 || !String(error.message).includes('stale element')) throw error
    }
  }
  await app.waitFor(() => {
    const el = document.querySelector('audio')
    return location.pathname === '/online/219' && el && !el.paused && el.currentTime > 0
  }, { timeout: 60_000 })
  await app.waitFor(s => (document.querySelector('audio')?.currentTime ?? 0) > s, { args: [KILL_AFTER_S], timeout: 60_000, interval: 250 })
  const bar = await app.run(() => {
    const r = document.querySelector('[data-testid=seek-bar]').getBoundingClientRect()
    return { x: r.x, y: r.y, width: r.width, height: r.height }
  })
  return { ...bar.v, x: bar.v.x + windowAt.x, y: bar.v.y + windowAt.y }
}

/** The middle of a window's foot, where the program's own messages show (the wall's preview is to their right). */
const messageArea = win => ({ x: win.x + win.width / 2 - 350, y: win.y + win.height - 75, width: 700, height: 75 })
/** The middle of a window, where the message of a page left down shows. */
const middleArea = win => ({ x: win.x, y: win.y + win.height / 2 - 100, width: win.width, height: 200 })

const includesAny = (text, words) => words.some(w => text.includes(w))

const kill = pids => pids.forEach(p => process.kill(p, 'SIGKILL'))

/**
 * Kills the view's web processes (`pick` finds them) and every new one that starts in their
 * place, until the view is left down with its message (read in `area`); true when it was.
 */
async function killUntilDown(display, pick, area, name) {
  return await until(() => {
    kill(pick())
    const text = readText(shoot(display, join(SHOTS, `${name}.png`)), area)
    return pick().length === 0 && text.includes('volvió a fallar') && text.includes('intentar de nuevo')
  }, `the ${name} stays down with its message`)
}

describe('the hymn page', () => {
  const xdg = makeXdg()
  let sound
  let app

  before(async () => {
    writeLibrary(xdg)
    sound = await startSoundServer(join(xdg.root, 'sound'))
    app = await new Desktop({ xdg, env: { PULSE_SERVER: sound.address } }).start()
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
  })

  after(async () => {
    await app?.stop()
    await sound?.stop()
    app?.cleanup()
  })

  // Today's plan as the program keeps it (app/utils/servicePlan.ts).
  const plan = JSON.stringify({
    format: 'orvela-culto',
    version: 1,
    entries: [[hymn, 'cantado'], [other, 'instrumental']].map(([h, rendition]) => ({
      id: h.id, number: h.number, title: h.title, rendition, skip: [], repeatRefrain: false,
    })),
  })
  let win
  let bar
  let pid

  test('killed mid-hymn, it comes back on the same part, the track from where it stood, and says so', async () => {
    await app.run((key, text) => localStorage.setItem(key, text), PLAN_STORAGE_KEY, plan)
    await app.run(() => location.reload())
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn')
      && !!document.querySelector('[data-testid=plan-entries]'), { timeout: 60_000 })
    win = windowArea(app.display, TITLE)
    bar = await playPastTheKillPoint(app, win)
    pid = programPid(app)
    const before = seekFill(shoot(app.display, join(SHOTS, 'page-before.png')), bar)
    assert.ok(before > KILL_AFTER_S / TRACK_SECONDS - 0.02, `the seek bar shows the time before the kill (${before})`)
    // WebKit may keep a web process of a page left behind: every one goes.
    const killed = webProcesses(pid)
    kill(killed)

    await until(() => readText(shoot(app.display, join(SHOTS, 'page-notice.png')), messageArea(win)).includes('se volvió a cargar'),
      'the operator is told the window was loaded again')
    await until(() => webProcesses(pid).some(p => !killed.includes(p)), 'a new web process')
    await until(() => sinkInputs(sound.address) === 1, 'the track sounds again')
    const shot = join(SHOTS, 'page-after.png')
    await until(() => seekFill(shoot(app.display, shot), bar) >= before - 0.02, 'the track goes on from where it stood')
    const stage = readText(shot, { ...win, y: win.y + 100, height: win.height - 100 }, { scale: 100 })
    assert.ok(includesAny(stage, LATER_PARTS), `the stage shows the part that was sung, not the title card: ${stage}`)
    const controls = readText(shot, { ...win, height: 100 })
    assert.ok(controls.replace(/\s/g, '').includes('1de2'), `the page still has the service plan: ${controls}`)
  })

  test('killed again at once, it stays down with "Intentar de nuevo"; the button brings it back', async () => {
    const down = await killUntilDown(app.display, () => webProcesses(pid), middleArea(win), 'page')
    assert.ok(down)
    assert.equal(sinkInputs(sound.address), 0, 'nothing plays while the page is down')

    pressIn(app.display, TITLE, 'Return')
    await until(() => webProcesses(pid).length > 0, 'the page loads again')
    await until(() => sinkInputs(sound.address) === 1, 'the track sounds again')
    await until(() => includesAny(readText(shoot(app.display, join(SHOTS, 'page-retried.png')), win), LATER_PARTS),
      'the page shows the hymn where it stood')
  })

  test('the service plan is intact after the crashes', async () => {
    await app.stop()
    app = await Desktop.open({ xdg, env: { PULSE_SERVER: sound.address } })
    const stored = await app.run(key => localStorage.getItem(key), PLAN_STORAGE_KEY)
    assert.equal(stored.v, plan)
  })
})

describe('the wall', () => {
  const xdg = makeXdg()
  let sound
  let app
  let pid
  let operator
  let operatorProcesses
  // The wall's web processes: those the operator's page did not have.
  const wallProcesses = () => webProcesses(pid).filter(p => !operatorProcesses.includes(p))
  const PROJECTOR = { x: 1280, y: 0, width: 1920, height: 1080 }

  before(async () => {
    writeLibrary(xdg)
    sound = await startSoundServer(join(xdg.root, 'sound'))
    app = await new Desktop({ xdg, twoScreens: true, env: { PULSE_SERVER: sound.address } }).start()
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
    // "Abrir en vivo directamente": the hymn's page is the stage beside the projection (the
    // console, with its preview, is another test's).
    await app.run(() => {
      localStorage.setItem('orvela-en-vivo-directo', '1')
      location.reload()
    })
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn')
      && document.querySelectorAll('[role=list] > *').length >= 20, { timeout: 60_000 })
  })

  after(async () => {
    await app?.stop()
    await sound?.stop()
    app?.cleanup()
  })

  const wallText = name => readText(shoot(app.display, join(SHOTS, `${name}.png`)), PROJECTOR)

  test('killed mid-hymn, the wall comes back showing the part being sung; the operator is told', async () => {
    pid = programPid(app)
    operatorProcesses = webProcesses(pid)
    const opened = await app.run(() => window.__ORVELA_HOST__.invoke('open_projection', { monitor: '' }))
    assert.ok(opened.ok && opened.v.open, JSON.stringify(opened))
    await until(() => wallProcesses().length > 0, 'the wall has its own web process')
    operator = windowArea(app.display, TITLE)
    await playPastTheKillPoint(app, operator)
    await until(() => includesAny(wallText('wall-before'), LATER_PARTS), 'the wall shows the part being sung')
    const killed = wallProcesses()
    kill(killed)

    await until(() => readText(shoot(app.display, join(SHOTS, 'wall-notice.png')), messageArea(operator)).includes('proyección'),
      'the operator is told the wall was loaded again')
    await until(() => wallProcesses().some(p => !killed.includes(p)), 'a new web process for the wall')
    await until(() => includesAny(wallText('wall-after'), LATER_PARTS), 'the wall shows the part being sung again')
    assert.equal(sinkInputs(sound.address), 1, 'the operator\'s track played on')
  })

  test('killed again at once, the wall goes black and the operator may try again', async () => {
    const down = await killUntilDown(app.display, wallProcesses, messageArea(operator), 'wall-down')
    assert.ok(down)
    const shot = shoot(app.display, join(SHOTS, 'wall-black.png'))
    assert.ok(brightness(shot, PROJECTOR) < 0.02, 'the wall is black')
    pressIn(app.display, TITLE, 'Return')
    await until(() => includesAny(wallText('wall-retried'), LATER_PARTS), 'the wall shows the hymn again')
  })
})
