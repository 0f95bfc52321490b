// Proportional memory (PSS) of the host and its WebKit processes while a hymn plays from the
// local library into a private sound server, opened from the search bar as a person does,
// against the minimal WebKitGTK program showing a static page, and against the same program
// playing the same track from an audio element into its own private sound server (what playing
// a track costs WebKit alone). Two more references tell where the floor is: the minimal program
// showing that hymn's own built page with every script taken out (what drawing the page and
// playing cost), and the same page whole, as the web site serves it (what the UI's code costs in
// WebKit without this program); both play the track from an audio element added to the page.
// Medians of RUNS.
import { execFileSync, spawn } from 'node:child_process'
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, APP_BINARY, ROOT, makeXdg } from '../test/e2e/desktop/driver.mjs'
import { startSoundServer } from '../test/e2e/desktop/rehearsal-page.mjs'
import { median, record, referencePage } from './rows.mjs'
import { totalPss as total, treePss } from './pss.mjs'
import { SITE, serveSite, withoutScripts } from './site.mjs'

const catalogue = JSON.parse(readFileSync(join(ROOT, 'public/data/himnos.json'), 'utf8'))
const hymn = catalogue.hymns[0]

const runs = Number(process.env.RUNS ?? 3)
const sleep = ms => new Promise(r => setTimeout(r, ms))

/** The track both sides play: two minutes of a tone, as a small MP3 at `path`. */
function writeTrack(dir, path) {
  const wav = join(dir, 'tone.wav')
  execFileSync('sox', ['-n', '-r', '22050', '-c', '1', wav, 'synth', '120', 'sine', '330'])
  execFileSync('lame', ['--silent', '-b', '32', wav, path])
}

async function ours() {
  const xdg = makeXdg()
  const sound = await startSoundServer(join(xdg.root, 'sound'))
  const app = new Desktop({ xdg, env: { PULSE_SERVER: sound.address } })
  try {
    const lib = join(xdg.data, 'org.orvela.Zorvana', 'orvela')
    for (const r of ['cantado', 'instrumental', 'acapella']) mkdirSync(join(lib, r), { recursive: true })
    writeTrack(xdg.root, join(lib, 'cantado', hymn.mp3Filename))
    for (const r of ['instrumental', 'acapella']) copyFileSync(join(lib, 'cantado', hymn.mp3Filename), join(lib, r, hymn.mp3Filename))
    await app.start()
    // Opened as a person does: the number typed into the search bar, then Enter.
    await app.waitFor(() => document.querySelectorAll('[role=list] > *').length >= 20 && !!document.querySelector('#searchHymn'), { timeout: 60000 })
    await sleep(800)
    const element = await app.sessionRequest('POST', '/element', { using: 'css selector', value: '#searchHymn' })
    const id = Object.values(element)[0]
    await app.sessionRequest('POST', `/element/${id}/value`, { text: String(hymn.number) })
    await sleep(400)
    await app.sessionRequest('POST', `/element/${id}/value`, { text: '\uE007' })
    const playing = () => {
      const a = document.querySelector('audio')
      return !!a && a.currentSrc.startsWith('blob:') && !a.paused && a.currentTime > 0.5
    }
    await app.waitFor(playing, { timeout: 60000 })
    await sleep(3000)
    const still = await app.run(playing)
    if (!still.ok || !still.v) throw new Error('the track stopped playing before the reading')
    const hostPid = Number(execFileSync('pgrep', ['-n', '-f', APP_BINARY], { encoding: 'utf8' }).trim())
    return treePss(hostPid)
  }
  finally {
    await app.stop()
    await sound.stop()
    app.cleanup()
  }
}

/**
 * The built site on loopback with the hymn's page changed so that an audio element of its own
 * plays the track: at its own address whole (the app's router needs it there), and without any
 * script at /floor-drawn.html.
 */
async function floorSite(dir) {
  const page = readFileSync(join(SITE, 'online', String(hymn.id), 'index.html'), 'utf8')
  const playing = '<audio autoplay src="/floor-track.mp3"></audio></body>'
  const site = await serveSite(dir, {
    [`online/${hymn.id}/index.html`]: page.replace('</body>', playing),
    'floor-drawn.html': withoutScripts(page).replace('</body>', playing),
  })
  writeTrack(dir, join(site.root, 'floor-track.mp3'))
  return { drawn: `${site.origin}/floor-drawn.html`, whole: `${site.origin}/online/${hymn.id}`, stop: site.stop }
}

/**
 * The minimal program on a static page; (`playing`) on a page whose audio element plays the
 * track; or on the hymn's own page at `floor` ('drawn' or 'whole'), which plays it too.
 */
async function reference({ playing = false, floor = null } = {}) {
  const app = new Desktop()
  const sound = playing || floor ? await startSoundServer(join(app.xdg.root, 'sound')) : null
  await app.startEnvironment()
  let page = referencePage(app.xdg.root)
  if (playing) {
    writeTrack(app.xdg.root, join(app.xdg.root, 'tone.mp3'))
    page = join(app.xdg.root, 'playing.html')
    writeFileSync(page, '<!doctype html><title>ref</title><h1>Referencia</h1><audio autoplay src="tone.mp3"></audio>')
  }
  const site = floor ? await floorSite(app.xdg.root) : null
  if (site) page = site[floor]
  const env = sound ? { ...app.env, PULSE_SERVER: sound.address } : app.env
  const child = spawn(join(ROOT, 'host/build/bench/minimal_webview'), [page, '--stay'], { env, stdio: ['ignore', 'pipe', 'ignore'] })
  try {
    await new Promise((resolve, reject) => {
      child.stdout.on('data', d => String(d).includes('loaded') && resolve())
      child.on('exit', code => reject(new Error(`reference exited ${code}`)))
    })
    await sleep(3000)
    if (sound && !soundPlaying(sound.address)) throw new Error('the reference page plays nothing')
    return treePss(child.pid)
  }
  finally {
    child.kill('SIGTERM')
    site?.stop()
    await app.stop()
    await sound?.stop()
    app.cleanup()
  }
}

/** Whether a stream is playing into the sound server at `address`. */
function soundPlaying(address) {
  const inputs = execFileSync('pactl', ['list', 'short', 'sink-inputs'], { env: { ...process.env, PULSE_SERVER: address }, encoding: 'utf8' })
  return inputs.trim() !== ''
}

const mine = []
const refs = []
const playingRefs = []
const drawnRefs = []
const wholeRefs = []
for (let i = 0; i < runs; i++) {
  refs.push(total(await reference()))
  playingRefs.push(total(await reference({ playing: true })))
  drawnRefs.push(total(await reference({ floor: 'drawn' })))
  wholeRefs.push(await reference({ floor: 'whole' }))
  mine.push(await ours())
}
const mib = kib => +(kib / 1024).toFixed(1)
const totals = mine.map(total)
const middle = mine[totals.indexOf(median(totals))]
const partsOf = byName => Object.entries(byName).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${mib(v)}`).join(', ')
const parts = partsOf(middle)
const wholeTotals = wholeRefs.map(total)
const wholeMiddle = wholeRefs[wholeTotals.indexOf(median(wholeTotals))]
record({
  group: 'Start and memory (real window)', figure: 'PSS while a hymn plays, host + WebKit processes', unit: 'MiB',
  value: mib(median(totals)), runs, reference: 'minimal WebKitGTK program, static page', refValue: mib(median(refs)),
  note: parts,
})
record({
  group: 'Start and memory (real window)', figure: 'PSS while a hymn plays, host + WebKit processes', unit: 'MiB',
  value: mib(median(totals)), runs, reference: 'minimal WebKitGTK program playing the same track', refValue: mib(median(playingRefs)),
  note: 'what playing a track costs WebKit itself',
})
record({
  group: 'Start and memory (real window)', figure: 'PSS while a hymn plays, host + WebKit processes', unit: 'MiB',
  value: mib(median(totals)), runs, reference: 'minimal program, the hymn\'s built page without scripts, playing', refValue: mib(median(drawnRefs)),
  note: `what drawing the page and playing cost WebKit: ${(median(drawnRefs) / median(refs)).toFixed(2)}× the static page`,
})
record({
  group: 'Start and memory (real window)', figure: 'PSS while a hymn plays, host + WebKit processes', unit: 'MiB',
  value: mib(median(totals)), runs, reference: 'minimal program, the same page whole (web site), playing', refValue: mib(median(wholeTotals)),
  note: `the UI's code in WebKit without this program: ${(median(wholeTotals) / median(refs)).toFixed(2)}× the static page (${partsOf(wholeMiddle)})`,
})
