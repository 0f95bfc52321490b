// Review pass over the hymn page, run on demand (ORVELA_HYMN_REVIEW=1): screenshots for a
// readability check, the stage overflow count over the whole catalogue and the highlight lag
// over a whole hymn. Figures are written to the review folder and printed, not asserted:
// they depend on the machine.
import { mkdirSync, writeFileSync } from 'node:fs'
import { expect, test, type Page } from '@playwright/test'
import { parseSrt } from '../../../app/utils/srt'
import { loadCatalogue, partText, pickHymn, serveAudio, toneMp3, type Hymn } from './fixtures/hymnPage'
import { animationsDone } from './fixtures/settle'

const outDir = process.env.ORVELA_HYMN_REVIEW_DIR ?? '/tmp/ui-hymn/review'
const SHARDS = 4
test.skip(!process.env.ORVELA_HYMN_REVIEW, 'review pass runs on demand')
test.describe.configure({ mode: 'parallel', timeout: 40 * 60_000 })

/** Pauses the track at t and waits until the stage has been redrawn; false when the track never got there. */
async function showAt(page: Page, time: number): Promise<boolean> {
  return await page.locator('audio').evaluate(async (el: HTMLAudioElement, t: number) => {
    const within = (ms: number, what: Promise<unknown>) =>
      Promise.race([what.then(() => true), new Promise<boolean>(r => setTimeout(() => r(false), ms))])
    if (el.readyState < 1 && !await within(15_000, new Promise(r => el.addEventListener('loadedmetadata', r, { once: true })))) return false
    el.pause()
    const seeked = new Promise(r => el.addEventListener('seeked', r, { once: true }))
    el.currentTime = t
    if (!await within(5_000, seeked)) return false
    await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))
    return true
  }, time)
}

async function open(page: Page, hymn: Hymn) {
  await page.goto(`/online/${hymn.id}`)
  await page.evaluate(() => document.fonts.ready)
}

/** Client-side move to another hymn: a fresh player without reloading the catalogue. */
async function moveTo(page: Page, hymn: Hymn) {
  await page.evaluate(async (id) => {
    const app = (document.querySelector('#__nuxt') as unknown as { __vue_app__: { config: { globalProperties: { $router: { push: (p: string) => Promise<unknown> } } } } }).__vue_app__
    await app.config.globalProperties.$router.push(`/online/${id}`)
  }, hymn.id)
  await expect(page.locator('audio')).toHaveCount(1)
  await page.waitForFunction(id => location.pathname === `/online/${id}`, hymn.id)
}

test('screenshots at 1280x720', async ({ page, request }) => {
  mkdirSync(outDir, { recursive: true })
  const hymn = pickHymn(await loadCatalogue(request), 3)
  await serveAudio(page, {}, toneMp3(Math.ceil(hymn.sequence.at(-1)!.timestamp + 40)))
  const step = hymn.sequence[Math.min(1, hymn.sequence.length - 1)]!
  const next = hymn.sequence[hymn.sequence.indexOf(step) + 1]?.timestamp ?? step.timestamp + 8
  const mid = (step.timestamp + next) / 2
  for (const scheme of ['light', 'dark'] as const) {
    await page.emulateMedia({ colorScheme: scheme })
    await open(page, hymn)
    // The site may default to a theme of its own: switch with the page's own button.
    if (await page.evaluate(() => document.documentElement.classList.contains('dark')) !== (scheme === 'dark')) {
      await page.getByRole('button', { name: /^Cambiar a modo/ }).click()
    }
    await expect.poll(() => page.evaluate(() => document.documentElement.classList.contains('dark'))).toBe(scheme === 'dark')
    await showAt(page, mid)
    await animationsDone(page) // the play icon's morph
    await page.screenshot({ path: `${outDir}/verse-${scheme}.png` })
    await showAt(page, 0.5)
    await page.screenshot({ path: `${outDir}/title-${scheme}.png` })
    await showAt(page, mid)
    await page.getByRole('button', { name: 'Ver letra' }).click()
    await page.screenshot({ path: `${outDir}/plain-${scheme}.png` })
  }
  console.log(`screenshots of hymn ${hymn.number} at ${mid.toFixed(2)} s (${partText(hymn, step).length} chars) in ${outDir}`)
})

test('screenshots of the densest part at 1280x720', async ({ page, request }) => {
  mkdirSync(outDir, { recursive: true })
  const catalogue = await loadCatalogue(request)
  const [hymn, step] = catalogue.hymns.flatMap(h => h.sequence.map(s => [h, s] as const))
    .reduce((a, b) => (partText(b[0], b[1]).length > partText(a[0], a[1]).length ? b : a))
  await serveAudio(page, {}, toneMp3(Math.ceil(hymn.sequence.at(-1)!.timestamp + 40)))
  await open(page, hymn)
  await showAt(page, step.timestamp + 3)
  await animationsDone(page)
  await page.screenshot({ path: `${outDir}/dense-words.png` })
  await page.getByRole('button', { name: 'Ver letra' }).click()
  await animationsDone(page)
  await page.screenshot({ path: `${outDir}/dense-plain.png` })
  console.log(`densest part: hymn ${hymn.number} step ${step.position}, ${partText(hymn, step).length} chars`)
})

for (let shard = 0; shard < SHARDS; shard++) {
  test(`overflow of every part, shard ${shard + 1}/${SHARDS}`, async ({ page, request }) => {
    mkdirSync(outDir, { recursive: true })
    const hymns = (await loadCatalogue(request)).hymns.filter((_, i) => i % SHARDS === shard)
    const longest = Math.max(...hymns.flatMap(h => h.sequence.map(s => s.timestamp)))
    await serveAudio(page, {}, toneMp3(Math.ceil(longest + 10), 220))
    const overflows: unknown[] = []
    const unreached: string[] = []
    let blocks = 0
    for (const [i, hymn] of hymns.entries()) {
      if (i === 0) await open(page, hymn)
      else await moveTo(page, hymn)
      for (const mode of ['words', 'plain'] as const) {
        if (mode === 'plain') await page.getByRole('button', { name: 'Ver letra' }).click()
        for (const step of hymn.sequence) {
          if (!await showAt(page, step.timestamp + 0.01)) {
            unreached.push(`${hymn.number}/${step.position}/${mode}`)
            continue
          }
          const m = await page.evaluate(() => {
            const stage = document.querySelector('[data-testid="lyric-stage"]') as HTMLElement
            const block = document.querySelector('[data-testid="lyric-block"]') as HTMLElement | null
            if (!block) return null
            return {
              stageH: stage.clientHeight,
              contentH: stage.scrollHeight,
              blockW: block.clientWidth,
              contentW: block.scrollWidth,
              fontPx: Number.parseFloat(getComputedStyle(block).fontSize),
              density: block.dataset.density,
            }
          })
          if (!m) continue
          blocks++
          if (m.contentH > m.stageH + 1 || m.contentW > m.blockW + 1) {
            overflows.push({ hymn: hymn.number, step: step.position, mode, ...m })
          }
        }
      }
    }
    const report = { shard: shard + 1, hymns: hymns.length, blocks, overflowing: overflows.length, overflows, unreached }
    writeFileSync(`${outDir}/overflow-${shard + 1}.json`, JSON.stringify(report, null, 1))
    console.log(`overflow shard ${shard + 1}: ${overflows.length} of ${blocks} blocks over ${hymns.length} hymns, ${unreached.length} steps not reached`)
  })
}

test('highlight lag over a whole hymn', async ({ page, request }) => {
  mkdirSync(outDir, { recursive: true })
  const catalogue = await loadCatalogue(request)
  const hymn = catalogue.hymns.find(h => h.hasSrt && h.sequence.length >= 4) ?? catalogue.hymns[0]!
  const cues = parseSrt(await (await request.get(`/srt/${hymn.number}.srt`)).text())
  const end = Math.max(...cues.map(c => c.times.end), ...hymn.sequence.map(s => s.timestamp))
  await serveAudio(page, {}, toneMp3(Math.ceil(end + 2), 330))
  await page.addInitScript(() => {
    const w = window as unknown as { frames: [number, number][], marks: [number, number][] }
    w.frames = []
    w.marks = []
    const sample = () => {
      const audio = document.querySelector('audio')
      if (audio && !audio.paused) w.frames.push([performance.now(), audio.currentTime])
      requestAnimationFrame(sample)
    }
    requestAnimationFrame(sample)
    const w2 = window as unknown as { events: [number, string, number][] }
    w2.events = []
    for (const type of ['waiting', 'playing', 'stalled', 'pause', 'play']) {
      document.addEventListener(type, (e) => {
        w2.events.push([performance.now(), type, (e.target as HTMLMediaElement).currentTime])
      }, true)
    }
    let last = -1
    new MutationObserver(() => {
      const el = document.querySelector('.lyric-word--current') as HTMLElement | null
      const cue = el ? Number(el.dataset.cue) : -1
      if (cue !== last && cue >= 0) w.marks.push([performance.now(), cue])
      last = cue
    }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] })
  })
  await open(page, hymn)
  // Collected before the end of the track, which takes the page back.
  const lastStart = Math.max(...cues.map(c => c.times.start))
  await expect.poll(() => page.locator('audio').evaluate((el: HTMLAudioElement, t: number) => el.currentTime > t, lastStart + 0.3),
    { timeout: (end + 120) * 1000, intervals: [1000] }).toBe(true)
  const { frames, marks, events } = await page.evaluate(() => {
    const w = window as unknown as { frames: [number, number][], marks: [number, number][], events: [number, string, number][] }
    return { frames: w.frames, marks: w.marks, events: w.events }
  })
  writeFileSync(`${outDir}/lag-raw.json`, JSON.stringify({ frames, marks, events, cues }))

  // When did the media clock pass each cue's start? Interpolated between the two frames around it.
  const crossing = (t: number) => {
    for (let i = 1; i < frames.length; i++) {
      const [w0, m0] = frames[i - 1]!
      const [w1, m1] = frames[i]!
      if (m0 < t && m1 >= t && m1 > m0 && m1 - m0 < 0.5) return w0 + (t - m0) * (w1 - w0) / (m1 - m0)
    }
    return null
  }
  const lags: number[] = []
  for (const [wall, id] of marks) {
    const cue = cues.find(c => c.id === id)
    const at = cue ? crossing(cue.times.start) : null
    if (at !== null) lags.push(wall - at)
  }
  // Machine-independent view: in how many frames after the clock passed the start the word was lit.
  const framesLate = marks.flatMap(([wall, id]) => {
    const cue = cues.find(c => c.id === id)
    const crossed = cue ? frames.findIndex(f => f[1] >= cue.times.start) : -1
    if (crossed < 0) return []
    const after = frames.findIndex(f => f[0] >= wall)
    return [(after < 0 ? frames.length : after) - crossed]
  })
  lags.sort((a, b) => a - b)
  const pct = (p: number) => lags[Math.min(lags.length - 1, Math.floor(p * lags.length))] ?? Number.NaN
  const frameGaps = frames.slice(1).map((f, i) => f[0] - frames[i]![0]).sort((a, b) => a - b)
  const report = {
    hymn: hymn.number,
    cues: cues.length,
    highlighted: marks.length,
    measured: lags.length,
    within17ms: lags.filter(l => l <= 17).length / lags.length,
    p50: pct(0.5), p90: pct(0.9), p99: pct(0.99), max: lags.at(-1), min: lags[0],
    medianFrameMs: frameGaps[Math.floor(frameGaps.length / 2)],
    p99FrameMs: frameGaps[Math.floor(frameGaps.length * 0.99)],
    litWithinOneFrame: framesLate.filter(n => n <= 1).length / framesLate.length,
  }
  writeFileSync(`${outDir}/lag.json`, JSON.stringify(report, null, 1))
  console.log('highlight lag (ms):', JSON.stringify(report))
})
