// The real window: start-up, embedded pages, the bridge's contract with the page.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawnSync } from 'node:child_process'
import { createServer } from 'node:http'
import { chmodSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { click } from './audio-panel-page.mjs'
import { Desktop, makeXdg, APP_BINARY, until } from './driver.mjs'

let app
// The user's web browser, as the desktop names it: a script that writes down the address it was given.
let browserOpened

before(async () => {
  const xdg = makeXdg()
  browserOpened = join(xdg.root, 'browser-opened')
  const browser = join(xdg.root, 'browser.sh')
  writeFileSync(browser, `#!/bin/sh\nprintf '%s' "$1" > '${browserOpened}'\n`)
  chmodSync(browser, 0o755)
  mkdirSync(join(xdg.data, 'applications'), { recursive: true })
  writeFileSync(join(xdg.data, 'applications', 'orvela-test-browser.desktop'), [
    '[Desktop Entry]', 'Type=Application', 'Name=Navegador de prueba', `Exec=${browser} %u`,
    'MimeType=x-scheme-handler/http;x-scheme-handler/https;', 'NoDisplay=true', '',
  ].join('\n'))
  writeFileSync(join(xdg.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=orvela-test-browser.desktop\nx-scheme-handler/https=orvela-test-browser.desktop\n')
  app = await Desktop.open({ xdg })
})

after(async () => {
  await app?.stop()
  app?.cleanup()
})

test('the window shows the embedded UI with its title and minimum size', async () => {
  const tree = execFileSync('xwininfo', ['-display', app.display, '-root', '-tree'], { encoding: 'utf8' })
  const line = tree.split('\n').find(l => l.includes('"Orvela Zorvana"'))
  assert.ok(line, 'a window titled "Orvela Zorvana"')
  assert.match(line, /1280x720/)
  const id = line.trim().split(/\s+/)[0]
  const hints = execFileSync('xprop', ['-display', app.display, '-id', id, 'WM_NORMAL_HINTS'], { encoding: 'utf8' })
  assert.match(hints, /minimum size: 1280 by 720/)
  const icon = execFileSync('xprop', ['-display', app.display, '-id', id, '_NET_WM_ICON'], { encoding: 'utf8' })
  assert.match(icon, /Icon \(32 x 32\)/)
  const url = await app.url()
  assert.ok(url.startsWith('app://localhost/'), url)
})

test('the app opens on the hymn list and going back does not return to the landing page', async () => {
  await app.waitFor(() => location.pathname === '/online')
  // The list is the first document of the window, not a redirect from "/".
  const first = await app.run(() => performance.getEntriesByType('navigation')[0]?.name)
  assert.ok(first.ok, JSON.stringify(first))
  assert.equal(new URL(first.v).pathname, '/online')
  await app.back()
  await app.waitFor(() => document.readyState === 'complete')
  const url = await app.url()
  assert.ok(new URL(url).pathname !== '/', url)
})

test('host commands answer, refusals carry their exact texts', async () => {
  const status = await app.run(async () => {
    const s = await window.__ORVELA_HOST__.invoke('get_audio_status')
    return { ...s, keys: Object.keys(s) }
  })
  assert.ok(status.ok, JSON.stringify(status))
  assert.deepEqual(status.v.keys, ['ready', 'cantadoCount', 'instrumentalCount', 'acapellaCount', 'totalCount', 'installedBytes', 'targetDir', 'foundDownloadZip'])
  assert.equal(status.v.totalCount, 0)
  assert.equal(status.v.targetDir, app.xdg.library)

  const cases = [
    [['Get_Audio_Status', {}], 'Command Get_Audio_Status not found'],
    [['read_hymn_audio', { hymnType: 'cantado' }], 'invalid args `filename` for command `read_hymn_audio`: command read_hymn_audio missing required key filename'],
    [['read_hymn_audio', { rendition: 'cantado', filename: '1.mp3' }], 'invalid args `hymnType` for command `read_hymn_audio`: command read_hymn_audio missing required key hymnType'],
    [['download_audio_pack', { url: 7 }], 'invalid args `url` for command `download_audio_pack`: invalid type: integer `7`, expected a string'],
    [['window:set_size', {}], 'Command window:set_size not allowed by ACL'],
    [['dialog:confirm', {}], 'Command dialog:confirm not allowed by ACL'],
    [['dialog:save', { text: 'x' }], 'invalid args `name` for command `dialog:save`: command dialog:save missing required key name'],
    // The page names a file, never a folder.
    [['dialog:save', { name: '../../.bashrc', text: 'x' }], 'Nombre de archivo no válido.'],
    [['dialog:save', { name: '/tmp/219.srt', text: 'x' }], 'Nombre de archivo no válido.'],
    [['event:listen', { event: 'bad name', handler: 1 }], 'only alphanumeric, \'-\', \'/\', \':\', \'_\' permitted for event names: bad name'],
  ]
  for (const [[cmd, args], text] of cases) {
    const out = await app.run((c, a) => window.__ORVELA_HOST__.invoke(c, a), cmd, args)
    assert.deepEqual(out, { ok: false, e: text }, cmd)
  }
})

test('progress events reach a listener in order, the track comes back as bytes', async () => {
  // A small pack: three renditions of two hymns.
  const pack = join(app.xdg.root, 'pack')
  for (const r of ['cantado', 'instrumental', 'acapella']) {
    mkdirSync(join(pack, r), { recursive: true })
    for (const n of ['001', '002']) writeFileSync(join(pack, r, `${n}.mp3`), Buffer.alloc(3000 + Number(n), n === '001' ? 0xAB : 0xCD))
  }
  const zip = join(app.xdg.root, 'orvela-audios.zip')
  execFileSync('zip', ['-q', '-r', zip, 'cantado', 'instrumental', 'acapella'], { cwd: pack })

  const out = await app.run(async (zipPath) => {
    const host = window.__ORVELA_HOST__
    const seen = []
    // A second listener stays: once it has heard an import's "done", every event of that import has been delivered.
    const dones = []
    const stays = host.transformCallback(e => e.payload.stage === 'done' && dones.push(e))
    await host.invoke('event:listen', { event: 'audio-pack://progress', handler: stays })
    const delivered = async (n) => {
      while (dones.length < n) await new Promise(r => setTimeout(r, 20))
    }
    const handler = host.transformCallback(e => seen.push(e))
    const eventId = await host.invoke('event:listen', { event: 'audio-pack://progress', handler })
    const status = await host.invoke('import_audio_zip', { zipPath })
    await delivered(1)
    host.unregisterCallback(handler)
    await host.invoke('event:unlisten', { event: 'audio-pack://progress', eventId })
    const bytes = await host.invoke('read_hymn_audio', { hymnType: 'INSTRUMENTAL', filename: '2.mp3' })
    const after = seen.length
    await host.invoke('import_audio_zip', { zipPath })
    await delivered(2)
    return {
      status,
      events: seen.slice(0, after).map(e => [e.event, e.payload.stage, e.payload.processed, e.payload.total, e.payload.message, typeof e.id]),
      late: seen.length - after,
      isBytes: bytes instanceof Uint8Array,
      length: bytes.length,
      first: bytes[0],
      last: bytes[bytes.length - 1],
    }
  }, zip)
  assert.ok(out.ok, JSON.stringify(out))
  const v = out.v
  assert.equal(v.status.totalCount, 6)
  assert.equal(v.events[0][1], 'extracting')
  assert.equal(v.events[0][4], 'Extrayendo pistas de audio...')
  assert.deepEqual(v.events.at(-1), ['audio-pack://progress', 'done', 6, 6, 'Audios importados correctamente para uso sin internet.', 'number'])
  const processed = v.events.filter(e => e[1] === 'extracting').map(e => e[2])
  assert.deepEqual(processed, [...processed].sort((a, b) => a - b), 'in emission order')
  assert.equal(v.late, 0, 'nothing after unlisten')
  assert.deepEqual([v.isBytes, v.length, v.first, v.last], [true, 3002, 0xCD, 0xCD])
})

test('the page never leaves the app origin: a web link clicked opens in the browser, a script sending the page away is refused', async () => {
  // A page outside that would load at once if the window went there.
  const asked = []
  const outside = createServer((req, res) => {
    asked.push(req.url)
    res.end('<!doctype html><title>Fuera</title>')
  })
  await new Promise(resolve => outside.listen(0, '127.0.0.1', resolve))
  const site = `http://127.0.0.1:${outside.address().port}`
  try {
    const sent = await app.run((address) => {
      window.__samePage = true
      location.href = `${address}/script`
      const link = document.createElement('a')
      link.id = 'outside-link'
      link.href = `${address}/link`
      link.textContent = 'Sitio de la iglesia'
      link.style.cssText = 'position:fixed;top:8px;left:8px;z-index:99999;padding:8px;background:#fff'
      document.body.appendChild(link)
    }, site)
    assert.ok(sent.ok, JSON.stringify(sent))
    await click(app, '#outside-link')
    // The desktop's browser was handed the link: by then both ways out have been decided on.
    await until(() => existsSync(browserOpened), 'the link went to the desktop\'s web browser')
    assert.equal(readFileSync(browserOpened, 'utf8'), `${site}/link`)
    const stayed = await app.run(() => ({ samePage: window.__samePage === true, origin: location.origin }))
    assert.deepEqual(stayed.v, { samePage: true, origin: 'app://localhost' })
    assert.deepEqual(asked, [], 'the window asked nothing of the outside page')
  }
  finally {
    outside.close()
  }
})

test('without a display the program exits 101 and writes nothing', () => {
  const xdg = makeXdg()
  const env = { ...process.env, XDG_DATA_HOME: xdg.data, XDG_CONFIG_HOME: xdg.config, XDG_CACHE_HOME: xdg.cache, HOME: xdg.home }
  delete env.DISPLAY
  delete env.WAYLAND_DISPLAY
  const run = spawnSync(APP_BINARY, [], { env, encoding: 'utf8', timeout: 30000 })
  assert.equal(run.status, 101)
  assert.match(run.stderr, /Failed to initialize gtk backend!/)
  assert.equal(existsSync(xdg.data), false)
  assert.deepEqual(readdirSync(xdg.cache), [])
})
