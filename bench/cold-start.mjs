// Cold start of the real window to the hymn list with its first 20 cards rendered, against a
// minimal WebKitGTK program loading a static page (host/build/bench/minimal_webview), and against
// the same minimal program showing the list page whole from the web site on loopback (what the UI's
// code costs WebKit without this program). (The page with its scripts taken out is no floor: with
// nothing forcing a layout, WebKit holds its first paint some 300 ms past the load.) All are
// started and watched through WebDriver, so all pay for the session; in alternation, medians of
// RUNS runs. A start varies by ±50 ms from run to run on an idle machine (the session and process
// start-up), so the note gives the middle half of each side's runs.
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { Desktop, ROOT } from '../test/e2e/desktop/driver.mjs'
import { median, record, referencePage } from './rows.mjs'
import { serveSite } from './site.mjs'

const runs = Number(process.env.RUNS ?? 11)

// DETAIL=1: where a start went, from the moment the session was asked for: the page's navigation
// start (the program and its web process starting), its load event and first paint.
async function detail(app, label, wallStart) {
  if (!process.env.DETAIL) return
  const out = await app.run(() => ({
    origin: performance.timeOrigin,
    load: performance.getEntriesByType('navigation')[0]?.loadEventEnd,
    paint: performance.getEntriesByType('paint')[0]?.startTime,
  }))
  const { origin, load, paint } = out.v
  console.error(`${label}: navigation +${Math.round(origin - wallStart)} ms, load +${Math.round(origin - wallStart + load)} ms, first paint +${Math.round(origin - wallStart + paint)} ms`)
}

async function appStart() {
  const app = new Desktop()
  await app.startEnvironment()
  const t0 = performance.now()
  const wall = Date.now()
  await app.openSession()
  await app.waitFor(() => location.pathname.startsWith('/online') && document.querySelectorAll('[role=list] > *').length >= 20, { interval: 20, timeout: 60000 })
  const ms = performance.now() - t0
  await detail(app, 'program', wall)
  await app.stop()
  app.cleanup()
  return ms
}

const staticShown = () => document.readyState === 'complete' && document.querySelector('h1')?.textContent === 'Referencia'
const listShown = () => document.readyState === 'complete' && document.querySelectorAll('[role=list] > *').length >= 20

async function referenceStart(page, shown = staticShown) {
  const app = new Desktop()
  await app.startEnvironment()
  const t0 = performance.now()
  const wall = Date.now()
  await app.openSession({ binary: join(ROOT, 'host/build/bench/minimal_webview'), args: [page, '--automation'] })
  await app.waitFor(shown, { interval: 20, timeout: 60000 })
  const ms = performance.now() - t0
  await detail(app, 'reference', wall)
  await app.stop()
  app.cleanup()
  return ms
}

/** The first and third quartile of `values`, as "p25–p75". */
function middleHalf(values) {
  const sorted = [...values].sort((a, b) => a - b)
  const at = q => Math.round(sorted[Math.min(sorted.length - 1, Math.floor(q * (sorted.length - 1)))])
  return `${at(0.25)}–${at(0.75)}`
}

const dir = mkdtempSync(join(tmpdir(), 'orvela-ref-'))
const site = await serveSite(dir)
try {
  const page = referencePage(dir)
  const ours = []
  const ref = []
  const whole = []
  for (let i = 0; i < runs; i++) {
    ref.push(await referenceStart(page))
    whole.push(await referenceStart(`${site.origin}/online`, listShown))
    ours.push(await appStart())
  }
  const figure = 'cold start to the hymn list with 20 cards'
  const group = 'Start and memory (real window)'
  const toStatic = v => `${(median(v) / median(ref)).toFixed(2)}× the static page`
  record({
    group, figure, unit: 'ms', value: median(ours), runs, reference: 'minimal WebKitGTK program to its static page', refValue: median(ref),
    note: `both started and watched through WebDriver; middle half of the runs ${middleHalf(ours)} vs ${middleHalf(ref)} ms`,
  })
  record({
    group, figure, unit: 'ms', value: median(ours), runs, reference: 'minimal program, the same page whole (web site)', refValue: median(whole),
    note: `the UI's code in WebKit without this program: ${toStatic(whole)}; middle half ${middleHalf(whole)} ms`,
  })
}
finally {
  site.stop()
  rmSync(dir, { recursive: true, force: true })
}
