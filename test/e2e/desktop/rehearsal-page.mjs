// A Sunday rehearsal in the real window: a private sound server, the quick demo pack imported
// through the panel, hymns opened from the search bar, and what the stage shows while they play.
import { execFileSync, spawn } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { ROOT, until } from './driver.mjs'
import { parseSrt } from '../../../app/utils/srt.ts'

const sleep = ms => new Promise(r => setTimeout(r, ms))

/**
 * A PulseAudio server of our own with a null sink, so tracks really play without a sound card.
 * Returns its address for PULSE_SERVER and a stop that ends only this server, by its PID.
 */
export async function startSoundServer(dir) {
  mkdirSync(dir, { recursive: true })
  const socket = join(dir, 'pulse.sock')
  const child = spawn('pulseaudio', [
    '-n', '--daemonize=no', '--exit-idle-time=-1',
    '-L', 'module-null-sink',
    '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`,
  ], {
    env: { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: join(dir, 'config') },
    stdio: ['ignore', 'ignore', process.env.ORVELA_E2E_VERBOSE ? 'inherit' : 'ignore'],
  })
  try {
    await until(() => existsSync(socket) || child.exitCode !== null, 'the sound server starts')
  }
  finally {
    if (!existsSync(socket)) child.kill('SIGTERM')
  }
  if (!existsSync(socket)) throw new Error('the sound server did not start')
  const address = `unix:${socket}`
  return {
    address,
    /** Holds the sink (true) or lets it play again (false): the track's clock stops meanwhile. */
    suspend: (on) => {
      execFileSync('pactl', ['suspend-sink', '@DEFAULT_SINK@', on ? '1' : '0'], { env: { ...process.env, PULSE_SERVER: address } })
    },
    // Ends only this server, by its PID, and waits until it has gone (it writes on its way out).
    stop: async () => {
      if (child.exitCode !== null || child.signalCode !== null) return
      const gone = new Promise(r => child.once('exit', r))
      try {
        process.kill(child.pid, 'SIGTERM')
      }
      catch { return }
      await Promise.race([gone, sleep(5000)])
    },
  }
}

/** The committed timing file of a hymn, as the page reads it. */
export function timingFile(number) {
  return parseSrt(readFileSync(join(ROOT, 'public', 'srt', `${number}.srt`), 'utf8'))
}

/** The cue lit at time t by the engine's rule: the latest start at or before t. */
function cueAt(cues, t) {
  let best = null
  for (const cue of cues) {
    if (cue.times.start <= t && (!best || cue.times.start > best.times.start)) best = cue
  }
  if (!best) return null
  const same = cues.filter(c => c.times.start === best.times.start)
  return same.find(c => t <= c.times.end) ?? same.at(-1)
}

/** The cues lit at some time between `from` and `to`. */
export function cuesBetween(cues, from, to) {
  const lit = new Set([cueAt(cues, from)])
  for (const cue of cues) {
    if (cue.times.start > from && cue.times.start <= to) lit.add(cueAt(cues, cue.times.start))
  }
  lit.add(cueAt(cues, to))
  return [...lit]
}

/** Types into the search bar with real key presses, then presses Enter. */
export async function openFromSearch(app, text) {
  const element = await app.sessionRequest('POST', '/element', { using: 'css selector', value: '#searchHymn' })
  const id = Object.values(element)[0]
  await app.sessionRequest('POST', `/element/${id}/clear`, {})
  await app.sessionRequest('POST', `/element/${id}/value`, { text })
  // Enter once the field shows what was typed, as a person sees it.
  await app.waitFor(t => document.querySelector('#searchHymn')?.value === t, { args: [text] })
  await app.sessionRequest('POST', `/element/${id}/value`, { text: '\uE007' })
}

/** The player as the user sees it. */
export async function playerState(app) {
  const out = await app.run(() => {
    const el = document.querySelector('audio')
    const lit = document.querySelector('[data-testid=stage-screen] .lyric-word--current')
    return {
      path: location.pathname,
      playing: el ? !el.paused : false,
      time: el?.currentTime ?? 0,
      elementDuration: el ? String(el.duration) : null,
      duration: document.querySelector('[data-testid=duration]')?.textContent.trim() ?? null,
      clock: document.querySelector('[data-testid=current-time]')?.textContent.trim() ?? null,
      // How much of the seek bar is filled, 0 to 1.
      seekFill: (() => {
        const fill = document.querySelector('[data-testid=seek-bar] .scrubber__fill')
        const m = /translateX\(-([\d.e-]+)%\)/.exec(fill?.style.transform ?? '')
        return m ? 1 - Number(m[1]) / 100 : null
      })(),
      pill: [...document.querySelectorAll('[role=status]')].some(n => n.textContent.includes('Cargando audio')),
      error: !!document.querySelector('[role=alert]'),
      lit: lit ? { id: Number(lit.dataset.cue), text: lit.textContent.trim() } : null,
    }
  })
  if (!out.ok) throw new Error(out.e)
  return out.v
}

/**
 * `count` samples, one every `gap` ms: in one animation frame (after the player's own frame
 * step) the audio element's time, how long after the frame's start it was read, the word lit on
 * the stage and whether the loading pill shows.
 */
export async function sampleStage(app, count, gap) {
  const out = await app.run(async (count, gap) => {
    const frame = () => new Promise(r => requestAnimationFrame(r))
    const samples = []
    for (let i = 0; i < count; i++) {
      await new Promise(r => setTimeout(r, gap))
      const frameStart = await frame()
      const el = document.querySelector('audio')
      const lit = document.querySelector('[data-testid=stage-screen] .lyric-word--current')
      samples.push({
        t: el.currentTime,
        // Seconds since the frame began: the player read the clock somewhere in between.
        sinceFrame: (performance.now() - frameStart) / 1000,
        playing: !el.paused,
        lit: lit ? { id: Number(lit.dataset.cue), text: lit.textContent.trim() } : null,
        pill: [...document.querySelectorAll('[role=status]')].some(n => n.textContent.includes('Cargando audio')),
      })
    }
    return samples
  }, count, gap)
  if (!out.ok) throw new Error(out.e)
  return out.v
}
