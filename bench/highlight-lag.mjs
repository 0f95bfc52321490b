// Highlight lag in the real window: a hymn plays from the quick demo pack into a private sound
// server, and every frame the page notes the audio element's time and the word lit on the stage.
// The lag of a word is the audio time of the first frame that shows it lit minus its start in the
// timing file. The frame period of the same run is the reference.
import { join } from 'node:path'
import { Desktop } from '../test/e2e/desktop/driver.mjs'
import { click, panelWhen } from '../test/e2e/desktop/audio-panel-page.mjs'
import { openFromSearch, startSoundServer, timingFile } from '../test/e2e/desktop/rehearsal-page.mjs'
import { buildDemo } from '../scripts/data/demo-pack.mjs'
import { median, record } from './rows.mjs'

const HYMNS = [219, 477]
const SECONDS = Number(process.env.LAG_SECONDS ?? 45)

const percentile = (values, p) => {
  const s = [...values].sort((a, b) => a - b)
  return s[Math.min(s.length - 1, Math.ceil(s.length * p) - 1)]
}

const app = new Desktop()
const demo = await buildDemo({ hymns: HYMNS, jobs: 2, out: join(app.xdg.root, 'demo'), zip: true, log: () => {} })
const sound = await startSoundServer(join(app.xdg.root, 'sound'))
app.extraEnv = { ORVELA_TEST_OPEN_PATH: demo.zipFile, PULSE_SERVER: sound.address }
try {
  await app.start()
  await app.waitFor(() => !!document.querySelector('[data-testid=audio-import-file]'), { timeout: 60_000 })
  await click(app, '[data-testid=audio-import-file]')
  await panelWhen(app, p => p.progress === null && p.case === 'partial')

  const lags = []
  const frames = []
  for (const number of HYMNS) {
    const starts = Object.fromEntries(timingFile(number).map(c => [c.id, c.times.start]))
    if (number !== HYMNS[0]) {
      await click(app, 'button[aria-label=Volver]')
      await app.waitFor(() => !!document.querySelector('#searchHymn'), { timeout: 30_000 })
    }
    await openFromSearch(app, String(number))
    await app.waitFor(() => {
      const el = document.querySelector('audio')
      return !!el && !el.paused && el.currentTime > 0.2
    }, { timeout: 60_000 })
    const out = await app.run(async (starts, seconds) => {
      const el = document.querySelector('audio')
      const lags = []
      const gaps = []
      let shown = null
      let last = 0
      const end = performance.now() + seconds * 1000
      while (performance.now() < end && !el.paused) {
        const now = await new Promise(r => requestAnimationFrame(r))
        if (last) gaps.push(now - last)
        last = now
        const id = document.querySelector('[data-testid=stage-screen] .lyric-word--current')?.dataset.cue ?? null
        if (id !== shown && id !== null && starts[id] !== undefined) {
          // Only a word reached by playing, not by a jump.
          if (shown !== null) lags.push((el.currentTime - starts[id]) * 1000)
        }
        shown = id
      }
      return { lags, gaps }
    }, starts, SECONDS)
    if (!out.ok) throw new Error(out.e)
    lags.push(...out.v.lags)
    frames.push(...out.v.gaps)
  }
  if (lags.length < 20) throw new Error(`only ${lags.length} words seen lit`)
  const frame = median(frames)
  const common = {
    group: 'Lyric stage (real window)', unit: 'ms', runs: lags.length,
    reference: 'frame period, same run', refValue: frame,
  }
  record({ ...common, figure: `highlight lag, word start to word lit, p50 (hymns ${HYMNS.join(', ')})`, value: percentile(lags, 0.5) })
  record({
    ...common, figure: `highlight lag, word start to word lit, p99 (hymns ${HYMNS.join(', ')})`, value: percentile(lags, 0.99),
    note: 'lag = audio clock at the first frame showing the word lit − its start in the timing file; aim: p99 ≤ 2 frame periods',
  })
}
finally {
  await app.stop()
  await sound.stop()
  app.cleanup()
}
