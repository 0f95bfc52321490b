// The web build as a visitor's browser meets it: Lighthouse (npm lighthouse driving Debian's
// chromium, headless) on /online and /online/219 in its mobile and desktop settings, against a
// minimal static page scored the same way in the same run; and the bytes the service worker stores
// on a first visit, against the whole built site.
import { execFileSync, spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync, statSync, existsSync, readdirSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { median, record, referencePage } from './rows.mjs'
import { freePort } from '../scripts/free-port.mjs'

const ROOT = join(import.meta.dirname, '..')
const SITE = process.env.ORVELA_WEB_ROOT ?? join(ROOT, '.output/public')
const runs = Number(process.env.RUNS_LIGHTHOUSE ?? 3)

async function serve(folder) {
  const port = await freePort()
  const child = spawn(process.execPath, [join(ROOT, 'scripts/serve-static.mjs'), folder, String(port)], { stdio: ['ignore', 'pipe', 'inherit'] })
  await new Promise(ok => child.stdout.once('data', ok))
  return { origin: `http://127.0.0.1:${port}`, stop: () => child.kill() }
}

function lighthouse(url, desktop) {
  const out = execFileSync(join(ROOT, 'node_modules/.bin/lighthouse'), [url, '--quiet', '--output=json', '--only-categories=performance',
    '--chrome-flags=--headless=new --no-sandbox', ...(desktop ? ['--preset=desktop'] : [])],
  { env: { ...process.env, CHROME_PATH: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium' }, maxBuffer: 64 << 20, encoding: 'utf8' })
  const report = JSON.parse(out)
  const audit = id => report.audits[id]?.numericValue ?? Number.NaN
  return { score: report.categories.performance.score * 100, lcp: audit('largest-contentful-paint'), cls: audit('cumulative-layout-shift'), tbt: audit('total-blocking-time') }
}

function medians(list) {
  return Object.fromEntries(Object.keys(list[0]).map(k => [k, median(list.map(r => r[k]))]))
}

function folderBytes(dir) {
  return readdirSync(dir, { withFileTypes: true }).reduce((sum, e) => {
    const path = join(dir, e.name)
    return sum + (e.isDirectory() ? folderBytes(path) : statSync(path).size)
  }, 0)
}

function precacheBytes() {
  const sw = readFileSync(join(SITE, 'sw.js'), 'utf8')
  let total = 0
  for (const [, url] of sw.matchAll(/url:"([^"]+)"/g)) {
    const path = url === '/' ? 'index.html' : url
    const file = [path, `${path}/index.html`, `${path}.html`].map(p => join(SITE, p)).find(p => existsSync(p) && statSync(p).isFile())
    if (!file) throw new Error(`precache entry ${url} is not in the build`)
    total += statSync(file).size
  }
  return total
}

const mb = bytes => bytes / 1e6
record({ group: 'Web (Chromium)', figure: 'service worker precache, first visit', unit: 'MB', value: mb(precacheBytes()), runs: 1,
  reference: 'every file of the built site', refValue: mb(folderBytes(SITE)) })

const site = await serve(SITE)
const dir = mkdtempSync(join(tmpdir(), 'orvela-lh-'))
referencePage(dir)
const reference = await serve(dir)
try {
  for (const desktop of [false, true]) {
    const form = desktop ? 'desktop' : 'mobile'
    const ref = []
    const pages = { '/online': [], '/online/219': [] }
    // Alternated, so a busy moment of the machine falls on both.
    for (let i = 0; i < runs; i++) {
      ref.push(lighthouse(`${reference.origin}/`, desktop))
      for (const path of Object.keys(pages)) pages[path].push(lighthouse(site.origin + path, desktop))
    }
    const r = medians(ref)
    for (const [path, list] of Object.entries(pages)) {
      const m = medians(list)
      record({ group: 'Web (Chromium)', figure: `Lighthouse ${form} ${path}: LCP`, unit: 'ms', value: m.lcp, runs,
        reference: 'minimal static page, same settings', refValue: r.lcp,
        note: `performance ${m.score.toFixed(0)} (reference ${r.score.toFixed(0)}), CLS ${m.cls.toFixed(3)}, TBT ${m.tbt.toFixed(0)} ms` })
    }
  }
}
finally {
  site.stop()
  reference.stop()
  rmSync(dir, { recursive: true, force: true })
}
