// The Bible in the real window, from Debian's Reina-Valera 1909 read with SWORD:
//  - read_passage of John 3:1-30 called from the page, against the same 30 verses read in a
//    plain C++ loop over SWORD (host/build/bench/bible_bench), run in this same step;
//  - Enter on "Juan 3:16" in the search bar to the passage's verses drawn, against Enter on
//    "219" to its hymn page drawn, turn about in the same window. Both timed in the page, from the
//    Enter key's event to the first frame that has the page's words.
import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, ROOT } from '../test/e2e/desktop/driver.mjs'
import { median, p95, record } from './rows.mjs'

const runs = Number(process.env.RUNS_BIBLE ?? 9)
const sleep = ms => new Promise(r => setTimeout(r, ms))
const GROUP = 'Bible (real window)'

// The reference: SWORD alone, in the same run.
const out = join(ROOT, 'build/bench/bible-plain.json')
execFileSync(join(ROOT, 'host/build/bench/bible_bench'), ['--benchmark_filter=Plain', `--benchmark_out=${out}`, '--benchmark_out_format=json'], { stdio: 'ignore' })
const plain = JSON.parse(readFileSync(out, 'utf8')).benchmarks.find(b => b.aggregate_name === 'median')
const plainMs = plain.real_time / { ns: 1e6, us: 1e3, ms: 1 }[plain.time_unit]

const app = await new Desktop().start()
try {
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })

  const read = await app.run(async () => {
    const host = window.__ORVELA_HOST__
    const call = () => host.invoke('read_passage', { version: 'spaRV1909eb', reference: 'John.3.1-John.3.30' })
    const first = await call()
    if (first.verses.length !== 30) throw new Error(`read ${first.verses.length} verses`)
    // The page clock is coarse: each sample is the mean of a batch.
    const samples = []
    for (let i = 0; i < 21; i++) {
      const t0 = performance.now()
      for (let k = 0; k < 10; k++) await call()
      samples.push((performance.now() - t0) / 10)
    }
    return samples
  })
  if (!read.ok) throw new Error(read.e)
  record({
    group: GROUP, figure: 'read_passage, 30 verses (John 3:1-30), from the page', unit: 'ms',
    value: median(read.v), p95: p95(read.v), runs: read.v.length,
    reference: 'same verses, plain C++ loop over SWORD', refValue: plainMs,
    note: 'each page run is the mean of 10 calls; the loop is bible_bench\'s median of 41, run in this step',
  })

  /** Enter on `text` in the search bar to the first frame showing `path` with all of `selectors`, in ms. */
  async function enterToDrawn(text, path, selectors) {
    await app.navigate('app://localhost/online')
    await app.waitFor(() => document.querySelectorAll('[role=list] > *').length >= 20 && !!document.querySelector('#searchHymn'), { timeout: 30000 })
    await sleep(600)
    const armed = await app.run(() => {
      window.__enter = undefined
      document.addEventListener('keydown', (e) => {
        if (e.key === 'Enter') window.__enter ??= e.timeStamp
      }, { capture: true })
      return true
    })
    if (!armed.ok) throw new Error(armed.e)
    const element = await app.sessionRequest('POST', '/element', { using: 'css selector', value: '#searchHymn' })
    const id = Object.values(element)[0]
    await app.sessionRequest('POST', `/element/${id}/value`, { text })
    // A person's pause before Enter.
    await sleep(400)
    await app.sessionRequest('POST', `/element/${id}/value`, { text: '\uE007' })
    const seen = await app.run((where, wanted) => new Promise((resolve, reject) => {
      const done = () => location.pathname === where && wanted.every(css => document.querySelector(css))
      const t = setTimeout(() => reject(new Error(`not drawn: ${location.pathname}${location.search}`)), 20000)
      const frame = () => {
        if (window.__enter !== undefined && done()) {
          clearTimeout(t)
          resolve(performance.now() - window.__enter)
        }
        else requestAnimationFrame(frame)
      }
      frame()
    }), path, selectors)
    if (!seen.ok) throw new Error(seen.e)
    return seen.v
  }

  const passage = []
  const hymn = []
  for (let i = 0; i < runs; i++) {
    passage.push(await enterToDrawn('Juan 3:16', '/biblia', ['[data-testid=passage-verse]', '[data-testid=lyric-stage] [data-testid=title-card]']))
    hymn.push(await enterToDrawn('219', '/online/219', ['[data-testid=lyric-stage] [data-testid=title-card]']))
  }
  record({
    group: GROUP, figure: 'Enter on "Juan 3:16" to its verses and stage drawn', unit: 'ms',
    value: median(passage), p95: p95(passage), runs: passage.length,
    reference: 'Enter on "219" to its hymn page drawn', refValue: median(hymn),
    note: 'turn about in one window, each from the list page; timed in the page from Enter\'s key event',
  })
}
finally {
  await app.stop()
  app.cleanup()
}
