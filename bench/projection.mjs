// The projection window on two monitors (scripts/e2e/two-screens.sh): how many frames pass between
// a key on the operator's page and the frame that draws the change on the wall, beside the wall's
// frame period; the same from "Proyectar" (F5, the preview sent live) to the wall's first frame of
// the new item; and the memory the projection costs (PSS open against closed). The hymns sent live
// really sound (tones into a private sound server), as in a service: the console's live copy of
// the wall, its seek bar and the wall itself follow a playing track meanwhile.
//   RUNS (default 3) fresh program starts; PRESSES (default 60) "b" keys and PROJECTS (default 20)
//   "Proyectar" per start.
import { execFileSync } from 'node:child_process'
import { join } from 'node:path'
import { Desktop, APP_BINARY, makeXdg } from '../test/e2e/desktop/driver.mjs'
import { startSoundServer } from '../test/e2e/desktop/rehearsal-page.mjs'
import { writeTonePack } from '../test/e2e/desktop/wall-page.mjs'
import { median, p95, record } from './rows.mjs'
import { totalPss, treePss } from './pss.mjs'

const runs = Number(process.env.RUNS ?? 3)
const presses = Number(process.env.PRESSES ?? 60)
const projects = Number(process.env.PROJECTS ?? 20)
const sleep = ms => new Promise(r => setTimeout(r, ms))
const percentile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.ceil(values.length * q) - 1)]

async function press(app, key) {
  await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }] })
}

async function click(app, selector) {
  const el = await app.sessionRequest('POST', '/element', { using: 'css selector', value: selector })
  await app.sessionRequest('POST', `/element/${Object.values(el)[0]}/click`, {})
}

async function inWindow(app, handle, fn, ...args) {
  await app.sessionRequest('POST', '/window', { handle })
  const out = await app.run(fn, ...args)
  if (!out.ok) throw new Error(out.e)
  return out.v
}

async function oneRun() {
  const xdg = makeXdg()
  const sound = await startSoundServer(join(xdg.root, 'sound'))
  const app = new Desktop({ xdg, twoScreens: true, env: { PULSE_SERVER: sound.address } })
  await app.start()
  try {
    const operator = await app.sessionRequest('GET', '/window')
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
    // Hymns 1 and 3 (the ones sent live) play tones longer than the run; the rest are stubs.
    const imported = await app.run(p => window.__ORVELA_HOST__.invoke('import_audio_zip', { zipPath: p }), writeTonePack(xdg.root, { 1: [600, 440], 3: [600, 660] }))
    if (!imported.ok || !imported.v.ready) throw new Error(`the tone pack was not imported: ${JSON.stringify(imported)}`)
    await app.run(() => location.reload())
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
    await click(app, '#searchHymn')
    await press(app, '1')
    await press(app, '\uE007')
    await app.waitFor(() => location.pathname === '/online/1' && !!document.querySelector('[data-testid=lyric-stage]'), { timeout: 30_000 })
    await sleep(3000)
    const hostPid = Number(execFileSync('pgrep', ['-n', '-f', APP_BINARY], { encoding: 'utf8' }).trim())
    const closedPss = totalPss(treePss(hostPid))

    const opened = await app.run(() => window.__ORVELA_HOST__.invoke('open_projection', { monitor: '' }))
    if (!opened.ok) throw new Error(opened.e)
    let wall
    for (let i = 0; i < 100 && !wall; i++) {
      wall = (await app.sessionRequest('GET', '/window/handles')).find(h => h !== operator)
      if (!wall) await sleep(100)
    }
    await app.sessionRequest('POST', '/window', { handle: wall })
    await app.waitFor(() => !!document.querySelector('[data-testid=stage-screen]'), { timeout: 30_000 })
    // Opened on the hymn's page, the projection makes the window the console with that hymn live.
    await app.sessionRequest('POST', '/window', { handle: operator })
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=console-player]'), { timeout: 30_000 })
    await sleep(3000)
    const openPss = totalPss(treePss(hostPid))

    // The wall's frame period, then a recorder: the frame that follows each change of the stage.
    const period = await inWindow(app, wall, () => new Promise((resolve) => {
      const stamps = []
      const step = (t) => {
        stamps.push(t)
        if (stamps.length < 121) requestAnimationFrame(step)
        else resolve(stamps.slice(1).map((s, i) => s - stamps[i]).sort((a, b) => a - b)[60])
      }
      requestAnimationFrame(step)
    }))
    await inWindow(app, wall, () => {
      window.__drawn = []
      window.__heard = []
      new BroadcastChannel('orvela-proyeccion').addEventListener('message', (e) => {
        if (e.data && e.data.seq !== undefined) window.__heard.push(performance.timeOrigin + performance.now())
      })
      const stage = document.querySelector('[data-testid=stage-screen]').parentElement
      new MutationObserver(() => {
        requestAnimationFrame(() => window.__drawn.push(performance.timeOrigin + performance.now()))
      }).observe(stage, { childList: true, subtree: true })
    })
    await inWindow(app, operator, () => {
      window.__pressed = []
      window.__handled = []
      window.__sent = []
      const post = BroadcastChannel.prototype.postMessage
      BroadcastChannel.prototype.postMessage = function (m) {
        if (m && m.seq !== undefined) window.__sent.push(performance.timeOrigin + performance.now())
        return post.call(this, m)
      }
      window.addEventListener('keydown', (e) => {
        if (e.key === 'b') window.__handled.push(performance.timeOrigin + performance.now())
      }, { capture: true })
      window.addEventListener('keydown', (e) => {
        if (e.key === 'b') window.__pressed.push(performance.timeOrigin + e.timeStamp)
      }, { capture: true })
    })
    for (let i = 0; i < presses; i++) {
      await press(app, 'b')
      await sleep(150 + Math.random() * 100)
    }
    await sleep(500)
    const pressed = await inWindow(app, operator, () => window.__pressed)
    const drawn = await inWindow(app, wall, () => window.__drawn)
    if (process.env.DETAIL) {
      const handled = await inWindow(app, operator, () => window.__handled)
      const sent = await inWindow(app, operator, () => window.__sent)
      const heard = await inWindow(app, wall, () => window.__heard)
      const after = (list, t) => list.find(x => x >= t)
      for (const [i, t] of pressed.entries()) {
        const s1 = after(sent, handled[i])
        const h = after(heard, s1)
        const d = after(drawn, h)
        console.error(`event→handler ${handled[i] - t}  handler→post ${s1 - handled[i]}  post→heard ${h - s1}  heard→frame ${d - h}`)
      }
    }
    // Each press changes the stage once; a change may patch the page more than once, so the first
    // frame after each press is the one that shows it.
    const lags = pressed.map((t, i) => {
      const next = drawn.find(d => d >= t && (i + 1 >= pressed.length || d < pressed[i + 1]))
      return next === undefined ? NaN : next - t
    })
    if (lags.some(Number.isNaN)) throw new Error(`a press drew nothing on the wall: ${JSON.stringify({ pressed: pressed.length, drawn: drawn.length })}`)

    // "Proyectar": the projection opened on the hymn's page made the window the console, hymn 1
    // live. Hymns 3 and 1 are put in the preview by turns and sent live with F5; each time, the
    // first frame on the wall whose title card names the new hymn.
    await inWindow(app, wall, () => {
      window.__cards = []
      const stage = document.querySelector('[data-testid=stage-screen]').parentElement
      new MutationObserver(() => requestAnimationFrame(() => window.__cards.push([
        performance.timeOrigin + performance.now(),
        document.querySelector('[data-testid=title-card]')?.textContent ?? '',
      ]))).observe(stage, { childList: true, subtree: true, characterData: true })
    })
    await inWindow(app, operator, () => {
      window.__projected = []
      window.__entered = []
      window.__sounding = []
      window.addEventListener('keydown', (e) => {
        if (e.key !== 'F5') return
        window.__projected.push(performance.timeOrigin + e.timeStamp)
        window.__sounding.push(document.querySelector('audio')?.paused === false)
        // When the page got to the key: the wait before is the operator page's other work.
        window.__entered.push(performance.timeOrigin + performance.now())
      }, { capture: true })
    })
    const titles = await inWindow(app, operator, () => fetch('/data/himnos.json').then(r => r.json())
      .then(c => Object.fromEntries([1, 3].map(id => [id, c.hymns.find(h => h.id === id).title]))))
    const sent = []
    for (let i = 0; i < projects; i++) {
      const id = i % 2 === 0 ? 3 : 1
      await inWindow(app, operator, () => {
        const input = document.querySelector('#searchHymn')
        input.focus()
        input.select()
      })
      await press(app, String(id))
      await press(app, '\uE007')
      await app.waitFor(t => document.querySelector('[data-testid=console-preview-item]')?.textContent.includes(t), { args: [titles[id]] })
      await inWindow(app, operator, () => document.activeElement?.blur())
      // As the operator does: a moment on the preview (its timings read, its parts drawn) first.
      await sleep(300 + Math.random() * 200)
      await press(app, '\uE035')
      sent.push(titles[id])
      await app.waitFor(t => document.querySelector('[data-testid=console-live-item]')?.textContent.includes(t), { args: [titles[id]] })
      await sleep(400 + Math.random() * 200)
    }
    const projected = await inWindow(app, operator, () => window.__projected)
    const entered = await inWindow(app, operator, () => window.__entered)
    const sounding = (await inWindow(app, operator, () => window.__sounding)).filter(Boolean).length
    const cards = await inWindow(app, wall, () => window.__cards)
    const projectLags = projected.map((t, i) => {
      const shown = cards.find(([d, text]) => d >= t && text.includes(sent[i]))
      return shown === undefined ? NaN : shown[0] - t
    })
    if (projectLags.some(Number.isNaN)) throw new Error(`a "Proyectar" drew nothing on the wall: ${JSON.stringify({ projected: projected.length, cards: cards.length })}`)
    const handledLags = projectLags.map((lag, i) => lag - (entered[i] - projected[i]))
    return { lags, projectLags, handledLags, sounding, period, closedPss, openPss }
  }
  finally {
    await app.stop()
    await sound.stop()
    app.cleanup()
  }
}

const all = { lags: [], projectLags: [], handledLags: [], sounding: 0, periods: [], closed: [], open: [] }
for (let i = 0; i < runs; i++) {
  const r = await oneRun()
  all.lags.push(...r.lags)
  all.projectLags.push(...r.projectLags)
  all.handledLags.push(...r.handledLags)
  all.sounding += r.sounding
  all.periods.push(r.period)
  all.closed.push(r.closedPss)
  all.open.push(r.openPss)
}
const period = median(all.periods)
const p50 = percentile(all.lags, 0.5)
const p99 = percentile(all.lags, 0.99)
const frames = v => `${(v / period).toFixed(2)} frames`
const group = 'Projection (real windows, two monitors)'
record({
  group, figure: `lag, key on the operator's page → frame drawn on the wall, p50 (${frames(p50)})`, unit: 'ms',
  value: p50, p95: p95(all.lags), runs: all.lags.length, reference: 'frame period of the wall', refValue: period,
  note: `${runs} starts × ${presses} "b" presses; frame period = median rAF interval`,
})
record({
  group, figure: `lag, key on the operator's page → frame drawn on the wall, p99 (${frames(p99)})`, unit: 'ms',
  value: p99, runs: all.lags.length, reference: 'frame period of the wall', refValue: period,
})
const pp50 = percentile(all.projectLags, 0.5)
const pp99 = percentile(all.projectLags, 0.99)
record({
  group, figure: `"Proyectar" (F5) → the wall's first frame of the new item, p50 (${frames(pp50)})`, unit: 'ms',
  value: pp50, p95: p95(all.projectLags), runs: all.projectLags.length, reference: 'frame period of the wall', refValue: period,
  note: `${runs} starts × ${projects} items sent live from the console's preview, the live one's track sounding at ${all.sounding} of the presses; from the page's handling of the key: p50 ${percentile(all.handledLags, 0.5).toFixed(0)} ms, p99 ${percentile(all.handledLags, 0.99).toFixed(0)} ms`,
})
record({
  group, figure: `"Proyectar" (F5) → the wall's first frame of the new item, p99 (${frames(pp99)})`, unit: 'ms',
  value: pp99, runs: all.projectLags.length, reference: 'frame period of the wall', refValue: period,
})
const mib = kib => +(kib / 1024).toFixed(1)
record({
  group, figure: 'PSS with the projection open, host + WebKit processes', unit: 'MiB',
  value: mib(median(all.open)), runs, reference: 'same program, hymn open, projection closed', refValue: mib(median(all.closed)),
})
