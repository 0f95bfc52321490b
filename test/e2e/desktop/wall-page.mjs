// The operator's window and the wall on the two-monitor desktop: a pack of real tones, keys and
// clicks as a user gives them, what the projection's page shows, and how the wall looks.
import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { catalogueTrackNames, RENDITIONS, writeZip } from '../../../scripts/e2e/pack-fixtures.mjs'

export const KEY = { enter: '\uE007', escape: '\uE00C', right: '\uE014', f5: '\uE035' }
const PROJECTOR = { x: 1280, y: 0, width: 1920, height: 1080 }
const sleep = ms => new Promise(r => setTimeout(r, ms))

/** A pack whose sung tracks of `tones` ({ hymn: [seconds, hertz] }) are real tones; the rest are stubs. */
export function writeTonePack(root, tones) {
  const names = catalogueTrackNames()
  const real = new Map(Object.entries(tones).map(([hymn, [seconds, hertz]]) => {
    const file = join(root, `tone-${hymn}.mp3`)
    execFileSync('sox', ['-n', '-r', '44100', '-c', '2', file, 'synth', String(seconds), 'sine', String(hertz), 'vol', '0.2'])
    return [Number(hymn) - 1, readFileSync(file)]
  }))
  const entries = []
  for (const rendition of RENDITIONS) {
    names.forEach((name, i) => {
      const data = rendition === 'cantado' && real.has(i) ? real.get(i) : Buffer.from(`ID3 ${rendition} ${i + 1}\n`)
      entries.push({ name: `orvela-audios/${rendition}/${name}`, data })
    })
  }
  return writeZip(join(root, 'orvela-audios.zip'), entries)
}

export function wallPage(app) {
  let operator = null

  async function press(...keys) {
    const actions = keys.flatMap(k => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }])
    await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] })
  }

  async function click(selector) {
    await app.click(selector)
  }

  /** Types `text` into the search bar and presses Enter there, as the operator does. */
  async function search(text) {
    await app.run(() => {
      const input = document.querySelector('#searchHymn')
      input.focus()
      input.select()
    })
    await press(...text, KEY.enter)
  }

  /** Runs `fn` in the projection window's page, then comes back to the operator's. */
  async function inProjection(fn, ...args) {
    operator ??= await app.sessionRequest('GET', '/window')
    const handles = await app.sessionRequest('GET', '/window/handles')
    const other = handles.find(h => h !== operator)
    if (!other) return { ok: false, e: 'no projection page' }
    await app.sessionRequest('POST', '/window', { handle: other })
    try {
      return await app.run(fn, ...args)
    }
    finally {
      await app.sessionRequest('POST', '/window', { handle: operator })
    }
  }

  /** Waits until `check`, run in the projection's page, gives a true value; resolves with it. */
  async function wallShows(check, what, timeout = 20_000, ...args) {
    const end = Date.now() + timeout
    let last
    while (Date.now() < end) {
      last = await inProjection(check, ...args).catch(e => ({ ok: false, e: String(e) }))
      if (last.ok && last.v) return last.v
      await sleep(100)
    }
    throw new Error(`timed out waiting until the wall shows ${what}: ${JSON.stringify(last)}`)
  }

  /** What the wall shows, as text: "black", "picture", the title card, or the lit part's words. */
  const wallText = () => {
    if (document.querySelector('[data-testid=stage-black]')) return 'black'
    if (document.querySelector('[data-testid=stage-picture]')) return 'picture'
    const card = document.querySelector('[data-testid=title-card]')
    if (card) return `title ${card.textContent.replace(/\s+/g, ' ').trim()}`
    const block = document.querySelector('[data-testid=lyric-block]')
    return block ? `words ${block.textContent.replace(/\s+/g, ' ').trim()}` : 'nothing'
  }

  /** The one audio element: whether it sounds (plays, not muted), where, and the address it plays. */
  const track = () => app.run(() => {
    const a = document.querySelector('audio')
    return a && { sounding: !a.paused && !a.ended && !a.muted && a.volume > 0, time: a.currentTime, src: a.querySelector('source')?.getAttribute('src') ?? '' }
  }).then(out => out.v)

  /** A PNG of the projector's monitor. */
  async function shootWall(file) {
    const whole = `${file}.whole.png`
    await app.screenshot(whole)
    execFileSync('convert', [whole, '-crop', `${PROJECTOR.width}x${PROJECTOR.height}+${PROJECTOR.x}+${PROJECTOR.y}`, '+repage', file])
    execFileSync('rm', ['-f', whole])
  }

  return { press, click, search, inProjection, wallShows, wallText, track, shootWall }
}
