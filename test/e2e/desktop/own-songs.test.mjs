// The church's own songs in the real window: one typed in the editor and one imported (an
// OpenLyrics file with its recording and word timings beside it in a ZIP), both found by the
// list's search and opened, the recording playing with the lit word following it, one planned,
// all still there after the program starts again; then a large import killed halfway leaves a
// database that checks whole, with every song of it or none; last, a song on the wall of a second
// monitor.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { strToU8, zipSync } from 'fflate'
import { Desktop, makeXdg, until } from './driver.mjs'
import { sampleStage, startSoundServer } from './rehearsal-page.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-own-songs'
const xdg = makeXdg()
const files = join(xdg.root, 'archivos')
const sleep = ms => new Promise(r => setTimeout(r, ms))
let sound
let app

// The imported song: eight words, one every 0.8 s from 0.6 s, on an 8 s recording.
const WORDS = ['Zarzamora', 'del', 'valle', 'florido', 'canta', 'mi', 'alma', 'contenta']
const CUES = WORDS.map((text, i) => ({ id: i + 1, start: 0.6 + i * 0.8, end: 1.4 + i * 0.8, text }))
const OPENLYRICS = `<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.9">
  <properties><titles><title>Zarzamora florida</title></titles><verseOrder>v1 c</verseOrder></properties>
  <lyrics>
    <verse name="v1"><lines>Zarzamora del valle<br/>florido</lines></verse>
    <verse name="c"><lines>canta mi alma<br/>contenta</lines></verse>
  </lyrics>
</song>`

function srt(cues) {
  const at = s => `00:00:0${Math.floor(s)},${String(Math.round((s % 1) * 1000)).padStart(3, '0')}`
  return cues.map(c => `${c.id}\n${at(c.start)} --> ${at(c.end)}\n${c.text}\n`).join('\n')
}

function makeFiles() {
  mkdirSync(files, { recursive: true })
  const wav = join(files, 'voz.wav')
  execFileSync('sox', ['-n', '-r', '22050', '-c', '1', wav, 'synth', '8', 'sine', '330'])
  writeFileSync(join(files, 'cantos.zip'), zipSync({
    'Zarzamora florida.xml': strToU8(OPENLYRICS),
    'Zarzamora florida.wav': [readFileSync(wav), { level: 0 }],
    'Zarzamora florida.srt': strToU8(srt(CUES)),
  }))
  // One large import per round, each with titles of its own (none asks about a title already there).
  for (const round of [0, 1, 2]) {
    const chordPro = i => `{title: Lote ${round}-${i}}\n\nPrimera línea del canto ${i}\nsegunda línea\n\n{soc}\nAleluya ${i}\n{eoc}\n`
    writeFileSync(join(files, `lote-${round}.zip`), zipSync(Object.fromEntries(Array.from({ length: 3000 }, (_, i) => [`${i}.cho`, strToU8(chordPro(i))]))))
  }
}

async function startProgram(openPath) {
  const started = await new Desktop({ xdg, env: { PULSE_SERVER: sound.address, ORVELA_TEST_OPEN_PATH: openPath } }).start()
  // Running, not only drawn: a click on a link before that would load the page anew.
  await started.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn') && !!document.querySelector('#__nuxt')?.__vue_app__, { timeout: 60_000 })
  return started
}

/** Clicks the button (or link) whose text is `label`, as the user would. */
async function clickText(label) {
  await app.click(`//*[self::button or self::a][normalize-space(.)='${label}']`, 'xpath')
}
/** Opens a song of the list in the editor by its title. */
async function clickSong(title) {
  await app.click(`//ul[@aria-label='Cantos propios']//button[.//span[normalize-space(.)='${title}']]`, 'xpath')
}
async function typeInto(css, text) {
  const found = await app.sessionRequest('POST', '/element', { using: 'css selector', value: css })
  // A line break is typed as the Enter key.
  await app.sessionRequest('POST', `/element/${Object.values(found)[0]}/value`, { text: text.replaceAll('\n', '\uE007') })
}
async function press(key) {
  await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }] })
  await app.sessionRequest('DELETE', '/actions')
}
/** Finds an own song with the list's search, once the library has been read, and opens it with Enter. */
async function openSong(text) {
  await typeInto('#searchHymn', text)
  await app.waitFor(() => !!document.querySelector('[data-testid=song-result]'), { timeout: 30_000 })
  await press('\uE007')
}
async function toSongs() {
  await clickText('Cantos propios')
  await app.waitFor(() => location.pathname === '/cantos' && !!document.querySelector('[aria-label="Filtrar cantos"]'))
}
const listedTitles = () => app.waitFor(() => {
  const titles = [...document.querySelectorAll('[aria-label="Cantos propios"] li .font-semibold')].map(n => n.textContent.trim())
  return titles.length > 0 && titles
})
const database = () => join(xdg.data, 'org.orvela.Zorvana', 'cantos', 'cantos.sqlite3')
const sql = query => execFileSync('sqlite3', [database(), query], { encoding: 'utf8' }).trim()

before(async () => {
  makeFiles()
  mkdirSync(SHOTS, { recursive: true })
  sound = await startSoundServer(join(xdg.root, 'sound'))
})

after(async () => {
  await app?.stop()
  await sound?.stop()
  app?.cleanup()
})

test('a typed and an imported song are found, opened, played with the lit word, planned, and kept', async () => {
  app = await startProgram(join(files, 'cantos.zip'))
  await toSongs()
  await clickText('Nuevo canto')
  await app.waitFor(() => !!document.querySelector('form[aria-label="Editor del canto"]'))
  await typeInto('input[name=titulo]', 'Luciérnaga del monte')
  await typeInto('textarea[name=letra]', 'Luciérnaga del monte\nbrilla en la noche\n\nCoro\nGloria al Creador')
  await app.screenshot(join(SHOTS, 'editor.png'))
  await clickText('Guardar')
  await app.waitFor(() => !document.querySelector('form[aria-label="Editor del canto"]'))
  await clickText('Importar cantos')
  const report = await app.waitFor(() => document.querySelector('[data-testid=import-report]')?.textContent ?? null)
  assert.match(report, /Se importó 1 canto\./)
  assert.deepEqual(await listedTitles(), ['Luciérnaga del monte', 'Zarzamora florida'])
  await app.screenshot(join(SHOTS, 'cantos.png'))

  // Found by a line of its lyrics in the hymn list's search, marked "Propio", and opened with Enter.
  await clickText('Himnario')
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'))
  await openSong('canta mi alma')
  await app.waitFor(() => location.pathname === '/cantos/canto' && !!document.querySelector('[data-testid=stage-screen]'))
  // The recording plays from the library and the lit word follows it.
  await app.waitFor(() => {
    const el = document.querySelector('audio')
    return el && !el.paused && el.currentTime > 0.8
  }, { timeout: 30_000 })
  const samples = await sampleStage(app, 20, 250)
  const expected = t => CUES.filter(c => c.start <= t).at(-1)?.id ?? null
  const judged = samples.filter(s => s.playing && s.t > 0.7 && s.t < 6.8)
  assert.ok(judged.length >= 10, JSON.stringify(samples))
  const wrong = judged.filter(s => !s.lit || Math.abs(s.lit.id - expected(s.t)) > (Math.abs(s.t - CUES[expected(s.t) - 1].start) < 0.1 ? 1 : 0))
  assert.deepEqual(wrong, [], JSON.stringify(samples))
  await app.screenshot(join(SHOTS, 'song-lit.png'))

  await clickText('Añadir al culto')
  await app.waitFor(() => [...document.querySelectorAll('button')].some(b => b.textContent.trim() === 'Quitar del culto'))

  // The typed song: found by its title, stepped by hand with the live keys.
  await app.navigate('app://localhost/online')
  await app.waitFor(() => !!document.querySelector('#searchHymn'))
  await openSong('Luciérnaga del monte')
  await app.waitFor(() => document.querySelector('[data-testid=title-card]')?.textContent.includes('Luciérnaga del monte'))
  await press('\uE014')
  await app.waitFor(() => document.querySelector('[data-testid=lyric-block]')?.textContent.includes('brilla en la noche'))
  await press('\uE014')
  await app.waitFor(() => document.querySelector('[data-testid=lyric-block]')?.textContent.includes('Gloria al Creador'))

  // Started again (its dialog now answers with a recording): the songs and the plan are still there.
  await app.stop()
  app = await startProgram(join(files, 'voz.wav'))
  const plan = await app.waitFor(() => document.body.innerText.includes('Zarzamora florida') && document.body.innerText)
  assert.ok(plan.includes('Zarzamora florida'))
  await toSongs()
  assert.deepEqual(await listedTitles(), ['Luciérnaga del monte', 'Zarzamora florida'])

  // The typed song gets the recording, and its words are marked with the sync tool while it plays.
  await clickSong('Luciérnaga del monte')
  await clickText('Añadir grabación')
  await app.waitFor(() => document.querySelector('form[aria-label="Editor del canto"]')?.textContent.includes('voz.wav'))
  await clickText('Guardar')
  await app.waitFor(() => !document.querySelector('form[aria-label="Editor del canto"]'))
  await clickSong('Luciérnaga del monte')
  await clickText('Sincronizar')
  await app.waitFor(() => location.pathname === '/sincronizar' && document.querySelector('[data-testid=sync-hymn]')?.textContent.includes('Luciérnaga del monte'))
  await app.waitFor(() => document.querySelector('audio')?.duration > 7, { timeout: 30_000 })
  await press('p')
  const sung = ['Luciérnaga', 'del', 'monte', 'brilla', 'en', 'la', 'noche', 'Gloria', 'al', 'Creador']
  for (let i = 0; i < sung.length; i++) {
    await app.waitFor(at => document.querySelector('audio').currentTime > at, { args: [0.5 + i * 0.6] })
    await press('\uE00D')
  }
  await clickText('Guardar en el canto')
  await app.waitFor(() => document.querySelector('[data-testid=sync-notice]')?.textContent.includes('Se guardaron las marcas'))
  const id = sql('SELECT id FROM songs WHERE title = \'Luciérnaga del monte\'')
  const timings = JSON.parse(sql(`SELECT timings FROM songs WHERE id = '${id}'`))
  assert.deepEqual(timings.cues.map(c => c.text), sung)
  assert.equal(timings.starts.length, 2)

  // From then on its page lights the sung word on the recording, at the marks.
  await app.navigate(`app://localhost/cantos/canto?id=${id}`)
  await app.waitFor(() => {
    const el = document.querySelector('audio')
    return el && !el.paused && el.currentTime > 0.7
  }, { timeout: 30_000 })
  const marked = await sampleStage(app, 16, 250)
  const at = t => timings.cues.filter(c => c.times.start <= t).at(-1)?.id ?? null
  const off = marked.filter(m => m.playing && m.t > timings.cues[0].times.start + 0.1 && m.t < timings.cues.at(-1).times.start)
    .filter(m => !m.lit || Math.abs(m.lit.id - at(m.t)) > 1)
  assert.deepEqual(off, [], JSON.stringify(marked))
  await app.stop()
  app = null
  assert.equal(sql('PRAGMA integrity_check'), 'ok')
  assert.equal(sql('SELECT count(*) FROM songs WHERE recording_file IS NOT NULL'), '2')
})

test('a large import killed halfway leaves the library whole, with all of it or none', async () => {
  await app?.stop()
  const before = Number(sql('SELECT count(*) FROM songs'))
  const outcomes = []
  for (const [round, delay] of [0, 150, 400].entries()) {
    app = await startProgram(join(files, `lote-${round}.zip`))
    await toSongs()
    await clickText('Importar cantos')
    await sleep(delay)
    // Only the program this test started: the child of its own WebDriver server.
    const driver = app.children.find(c => c.spawnargs[0] === 'WebKitWebDriver')
    const pid = execFileSync('ps', ['--ppid', String(driver.pid), '-o', 'pid=,comm='], { encoding: 'utf8' })
      .split('\n').map(l => l.trim().split(/\s+/)).find(([, comm]) => comm === 'landing_orvela')?.[0]
    if (pid) process.kill(Number(pid), 'SIGKILL')
    await app.stop()
    app = null
    assert.equal(sql('PRAGMA integrity_check'), 'ok')
    const added = Number(sql('SELECT count(*) FROM songs')) - before - outcomes.reduce((a, b) => a + b, 0)
    assert.ok(added === 0 || added === 3000, `${added} songs of the import were kept`)
    outcomes.push(added)
  }
  console.log(`imports killed after 0, 150 and 400 ms kept: ${outcomes.join(', ')} songs`)
})

test('an own song is projected on the wall as a hymn is, its sung word lit there too', async () => {
  await app?.stop()
  app = await new Desktop({ xdg, twoScreens: true, env: { PULSE_SERVER: sound.address } }).start()
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=projection-toggle]') && !!document.querySelector('#__nuxt')?.__vue_app__, { timeout: 60_000 })
  const operator = await app.sessionRequest('GET', '/window')
  await app.click('[data-testid=projection-toggle]')
  const wall = async (fn) => {
    const other = (await app.sessionRequest('GET', '/window/handles')).find(h => h !== operator)
    if (!other) return null
    await app.sessionRequest('POST', '/window', { handle: other })
    try {
      const out = await app.run(fn)
      return out.ok ? out.v : null
    }
    finally { await app.sessionRequest('POST', '/window', { handle: operator }) }
  }
  await until(() => wall(() => location.pathname), 'the wall has its page')
  // With the projection open the window is the console: the song waits in the preview, then goes live.
  await openSong('canta mi alma')
  await app.waitFor(() => !!document.querySelector('[data-testid=console-preview-item]')?.textContent.includes('Zarzamora florida'))
  await app.click('[data-testid=console-project]')
  await app.waitFor(() => !!document.querySelector('[data-testid=console-player]'))
  const shown = await until(() => wall(() => {
    const lit = document.querySelector('.lyric-word--current')
    return lit && document.body.innerText.includes('contenta') ? lit.textContent.trim() : null
  }), 'the wall lights a word of the song')
  assert.ok(['canta', 'mi', 'alma', 'contenta'].includes(shown), `the wall lit ${shown}`)
  const whole = join(SHOTS, 'screens.png')
  execFileSync('import', ['-display', app.display, '-window', 'root', whole])
  execFileSync('convert', [whole, '-crop', '1920x1080+1280+0', '+repage', join(SHOTS, 'wall-song.png')])
  execFileSync('convert', [whole, '-crop', '1280x720+0+0', '+repage', join(SHOTS, 'operator-song.png')])
  await app.stop()
  app = null
})
