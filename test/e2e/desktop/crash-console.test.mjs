// The operator's console killed in the real window, mid-hymn, with the projection open on a second
// monitor: the operator's window loads again and the console takes the service up where it stood
// (the live hymn sounding on from where its track was, the part being sung on the wall and on the
// console, the plan's next hymn waiting in the preview), and the operator is told. WebDriver's
// session ends with the crash, so from there on the test watches the processes, the sound server
// and the screen.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT, makeXdg } from './driver.mjs'
import { programPid, readText, seekFill, shoot, sinkInputs, until, webProcesses } from './crash-page.mjs'
import { startSoundServer } from './rehearsal-page.mjs'
import { wallPage } from './wall-page.mjs'
import { hymnTrackFileName } from '../../../app/utils/catalogue.ts'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-crash-console'
const TITLE = 'Orvela Zorvana'
const PROJECTOR = { x: 1280, y: 0, width: 1920, height: 1080 }
const TRACK_SECONDS = 60
// Hymn 219's second part runs from 16 s to 29 s: the console is killed inside it.
const KILL_AFTER_S = 17
// Words of hymn 219's second and third parts, and not of its title card.
const LATER_PARTS = ['alabad', 'nombre', 'campos', 'dorados', 'sombras', 'ilumina', 'alumbra', 'peregrino']
const { hymns } = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const hymn = hymns.find(h => h.id === 219)
const next = hymns.find(h => h.id === 477)
const includesAny = (text, words) => words.some(w => text.includes(w))

const xdg = makeXdg()
let sound
let app
let page

before(async () => {
  mkdirSync(SHOTS, { recursive: true })
  const dir = join(xdg.library, 'cantado')
  mkdirSync(dir, { recursive: true })
  const wav = join(xdg.root, 'tone.wav')
  execFileSync('sox', ['-n', '-r', '44100', '-c', '2', wav, 'synth', String(TRACK_SECONDS), 'sine', '440', 'vol', '0.1'])
  execFileSync('lame', ['--quiet', '-b', '128', wav, join(dir, hymnTrackFileName(hymn, hymn.number))])
  sound = await startSoundServer(join(xdg.root, 'sound'))
  app = await new Desktop({ xdg, twoScreens: true, env: { PULSE_SERVER: sound.address } }).start()
  page = wallPage(app)
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=projection-toggle]'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  await sound?.stop()
  app?.cleanup()
})

/** Where a window titled exactly `title` lies on the X screen. */
function windowArea(display, title) {
  const out = execFileSync('xwininfo', ['-display', display, '-name', title], { encoding: 'utf8' })
  const n = key => Number(new RegExp(`${key}:\\s+(-?\\d+)`).exec(out)[1])
  return { x: n('Absolute upper-left X'), y: n('Absolute upper-left Y'), width: n('Width'), height: n('Height') }
}

/** An element's area on the X screen. */
async function areaOf(selector, win) {
  const r = await app.run((s) => {
    const b = document.querySelector(s).getBoundingClientRect()
    return { x: b.x, y: b.y, width: b.width, height: b.height }
  }, selector)
  return { ...r.v, x: r.v.x + win.x, y: r.v.y + win.y }
}

test('killed mid-hymn, the console comes back with the live hymn where it stood, the wall on its part, the plan\'s next in the preview', async () => {
  // Today's plan as an older version of the program kept it: 219, then 477.
  const plan = JSON.stringify({
    format: 'orvela-culto',
    version: 1,
    entries: [[hymn, 'cantado'], [next, 'instrumental']].map(([h, rendition]) => ({
      id: h.id, number: h.number, title: h.title, rendition, skip: [], repeatRefrain: false,
    })),
  })
  await app.run(text => localStorage.setItem('orvela-culto-v1', text), plan)
  await app.run(() => location.reload())
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=plan-entries]')
    && !!document.querySelector('[data-testid=projection-toggle]'), { timeout: 60_000 })
  const pid = programPid(app)
  const operatorProcesses = webProcesses(pid)

  await page.click('[data-testid=list-header] [data-testid=projection-toggle]')
  await app.waitFor(() => !!document.querySelector('[data-testid=console]'))
  await page.wallShows(() => location.pathname === '/proyeccion' && !!document.querySelector('[data-testid=stage-screen]'), 'its page')
  await page.search('219')
  await app.waitFor(t => document.querySelector('[data-testid=console-preview-item]')?.textContent.includes(t), { args: [hymn.title] })
  await page.click('[data-testid=console-project]')
  await app.waitFor(t => document.querySelector('[data-testid=console-preview-item]')?.textContent.includes(t), { args: [next.title] })
  await app.waitFor(s => (document.querySelector('audio')?.currentTime ?? 0) > s, { args: [KILL_AFTER_S], timeout: 60_000, interval: 250 })
  // What the console kept of itself has reached the part being killed in.
  await app.waitFor(s => (JSON.parse(sessionStorage.getItem('orvela-consola-reanudacion') ?? 'null')?.live?.start?.time ?? 0) > s,
    { args: [KILL_AFTER_S - 0.5] })
  const win = windowArea(app.display, TITLE)
  const bar = await areaOf('[data-testid=console-live] [data-testid=seek-bar]', win)
  const consoleArea = await areaOf('[data-testid=console]', win)
  await until(() => includesAny(readText(shoot(app.display, join(SHOTS, 'wall-before.png')), PROJECTOR), LATER_PARTS),
    'the wall shows the part being sung')
  const before = seekFill(shoot(app.display, join(SHOTS, 'console-before.png')), bar)
  assert.ok(before > KILL_AFTER_S / TRACK_SECONDS - 0.03, `the console's seek bar shows the time before the kill (${before})`)

  // The operator's web processes go; the wall's stays.
  const killed = webProcesses(pid).filter(p => operatorProcesses.includes(p))
  const wall = webProcesses(pid).filter(p => !operatorProcesses.includes(p))
  assert.ok(killed.length > 0 && wall.length > 0, 'each window has its web process')
  killed.forEach(p => process.kill(p, 'SIGKILL'))

  const messageArea = { x: win.x, y: win.y + win.height - 75, width: win.width - consoleArea.width, height: 75 }
  await until(() => readText(shoot(app.display, join(SHOTS, 'console-notice.png')), messageArea).includes('se volvió a cargar'),
    'the operator is told the window was loaded again')
  await until(() => webProcesses(pid).some(p => !killed.includes(p) && !wall.includes(p)), 'a new web process')
  await until(() => sinkInputs(sound.address) === 1, 'the live hymn sounds again')
  const shot = join(SHOTS, 'console-after.png')
  await until(() => seekFill(shoot(app.display, shot), bar) >= before - 0.03, 'the track goes on from where it stood')
  const text = readText(shot, consoleArea)
  assert.ok(text.includes('219'), `the console has hymn 219 live: ${text}`)
  assert.match(text, /vista previa 477/, 'the plan\'s next hymn waits in the preview')
  await until(() => includesAny(readText(shoot(app.display, join(SHOTS, 'wall-after.png')), PROJECTOR), LATER_PARTS),
    'the wall shows the part being sung')
  assert.equal(sinkInputs(sound.address), 1, 'one track plays: the live hymn\'s')
  assert.ok(wall.every(p => webProcesses(pid).includes(p)), 'the wall\'s web process lived on')
})
