#!/usr/bin/env node
// Demo audio pack: for every hymn a spoken voice track (espeak-ng, Spanish), a simple
// generated accompaniment, and both together, as MP3 in the pack's folder layout.
// Each word is placed where the timing model (and so the committed timing files) says.
//
// Usage: node scripts/data/demo-pack.mjs [--quick] [--hymns 1,2,3] [--jobs N] [--out DIR] [--no-zip]
import { spawn } from 'node:child_process'
import { createHash } from 'node:crypto'
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { cpus } from 'node:os'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { layoutHymn, WORD_GAP_MS } from './lib/timing.mjs'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
export const RATE = 22050
export const RENDITIONS = ['cantado', 'instrumental', 'acapella']
export const QUICK_HYMNS = [1, 42, 100, 219, 477]
const VOICE = 'es'
const BASE_WPM = 165
const CACHE_VERSION = 1

function run(cmd, args, { input } = {}) {
  return new Promise((resolveRun, reject) => {
    const child = spawn(cmd, args, { stdio: ['pipe', 'pipe', 'pipe'] })
    const out = []
    const err = []
    child.stdout.on('data', d => out.push(d))
    child.stderr.on('data', d => err.push(d))
    child.on('error', reject)
    child.on('close', (code) => {
      if (code !== 0) reject(new Error(`${cmd} failed (${code}): ${Buffer.concat(err).toString().trim()}`))
      else resolveRun(Buffer.concat(out))
    })
    child.stdin.on('error', () => {})
    child.stdin.end(input ?? null)
  })
}

// espeak-ng speaks the word; the silence around it is cut so that sample 0 is the onset.
async function speak(word, wpm) {
  const wav = await run('espeak-ng', ['-v', VOICE, '-s', String(wpm), '--stdout', '--', word])
  const at = wav.indexOf('data') + 8
  const all = new Int16Array(wav.buffer.slice(wav.byteOffset + at, wav.byteOffset + wav.length - ((wav.length - at) % 2)))
  const loud = 300 // about -40 dBFS
  let first = all.findIndex(x => Math.abs(x) > loud)
  if (first < 0) return new Int16Array(0)
  let last = all.length - 1
  while (last > first && Math.abs(all[last]) <= loud) last--
  first = Math.max(0, first - 22) // keep the millisecond before the threshold
  const clip = all.slice(first, last + 1)
  let peak = 1
  for (const x of clip) peak = Math.max(peak, Math.abs(x))
  const gain = (0.63 * 32767) / peak
  for (let i = 0; i < clip.length; i++) clip[i] = Math.round(clip[i] * gain)
  return clip
}

// A word clip that ends at least WORD_GAP_MS before its voice window closes: spoken faster
// when needed, cut short with a fade as a last resort.
async function wordClip(key, voiceMs, cacheDir) {
  const file = join(cacheDir, createHash('sha1').update(`${CACHE_VERSION}:${key}:${voiceMs}`).digest('hex') + '.raw')
  if (existsSync(file)) {
    const buf = readFileSync(file)
    return new Int16Array(buf.buffer, buf.byteOffset, buf.length >> 1)
  }
  const room = Math.floor(((voiceMs - WORD_GAP_MS) * RATE) / 1000)
  let clip = await speak(key, BASE_WPM)
  if (clip.length > room) clip = await speak(key, Math.min(450, Math.ceil((BASE_WPM * clip.length * 1.1) / room)))
  if (clip.length > room) {
    clip = clip.slice(0, room)
    const fade = Math.min(220, room)
    for (let i = 0; i < fade; i++) clip[room - 1 - i] = Math.round(clip[room - 1 - i] * (i / fade))
  }
  writeFileSync(file, Buffer.from(clip.buffer, clip.byteOffset, clip.byteLength))
  return clip
}

export const wordKey = word => word.toLowerCase().replace(/[^\p{L}]/gu, '')

async function pool(items, jobs, task) {
  let next = 0
  const workers = Array.from({ length: Math.max(1, Math.min(jobs, items.length)) }, async () => {
    while (next < items.length) {
      const item = items[next++]
      await task(item)
    }
  })
  await Promise.all(workers)
}

const ms = t => Math.round((t * RATE) / 1000)

function voiceTrack(layout, clips) {
  const out = new Float32Array(ms(layout.durationMs))
  for (const w of layout.words) {
    const clip = clips.get(wordKey(w.text))
    if (!clip) continue
    const at = ms(w.startMs)
    for (let i = 0; i < clip.length && at + i < out.length; i++) out[at + i] += clip[i] / 32768
  }
  return out
}

// Soft sustained chords, one per sung part, walking a simple progression in the hymn's key.
const SINE = Float32Array.from({ length: 4096 }, (_, i) => Math.sin((2 * Math.PI * i) / 4096))
const PROGRESSION = [[0, 4, 7], [5, 9, 12], [7, 11, 14], [0, 4, 7], [9, 12, 16], [5, 9, 12], [7, 11, 14], [0, 4, 7]]
function accompanimentTrack(hymn, layout) {
  const out = new Float32Array(ms(layout.durationMs))
  const root = 110 * 2 ** (((hymn.number * 5) % 12) / 12)
  const bounds = [0, ...hymn.sequence.map(s => Math.round(s.timestamp * 1000)), layout.durationMs]
  const ramp = ms(60)
  for (let p = 0; p + 1 < bounds.length; p++) {
    const from = ms(bounds[p])
    const to = Math.min(out.length, ms(bounds[p + 1]))
    const chord = PROGRESSION[p % PROGRESSION.length]
    const [s0, s1, s2, s3] = [root / 2, ...chord.map(n => root * 2 ** (n / 12))].map(f => (f * 4096) / RATE)
    let p0 = 0, p1 = 0, p2 = 0, p3 = 0
    for (let i = from; i < to; i++) {
      const v = 0.09 * SINE[p0 & 4095] + 0.06 * (SINE[p1 & 4095] + SINE[p2 & 4095] + SINE[p3 & 4095])
      const edge = i - from < ramp ? (i - from) / ramp : to - i < ramp ? (to - i) / ramp : 1
      out[i] = v * edge
      p0 = (p0 + s0) % 4096
      p1 = (p1 + s1) % 4096
      p2 = (p2 + s2) % 4096
      p3 = (p3 + s3) % 4096
    }
  }
  return out
}

const clampPcm = v => (v > 1 ? 32767 : v < -1 ? -32767 : Math.round(v * 32767))

// The three renditions as 16-bit PCM: voice alone, accompaniment alone, and both.
function renditionsPcm(voice, band) {
  const acapella = new Int16Array(voice.length)
  const instrumental = new Int16Array(voice.length)
  const cantado = new Int16Array(voice.length)
  for (let i = 0; i < voice.length; i++) {
    acapella[i] = clampPcm(voice[i])
    instrumental[i] = clampPcm(band[i])
    cantado[i] = clampPcm(voice[i] + 0.7 * band[i])
  }
  const bytes = a => Buffer.from(a.buffer)
  return { cantado: bytes(cantado), instrumental: bytes(instrumental), acapella: bytes(acapella) }
}

export function encodeMp3(pcm, file) {
  return run('lame', ['-r', '-s', '22.05', '--bitwidth', '16', '--signed', '--little-endian', '-m', 'm',
    '-b', '32', '--resample', '22.05', '-q', '7', '--silent', '-', file], { input: pcm })
}

/**
 * @param {{ hymns?: number[], jobs?: number, out?: string, zip?: boolean, log?: (line: string) => void }} [options]
 *   `hymns` picks hymns by number (all of them when absent); `zip: false` leaves the pack as folders.
 */
export async function buildDemo({ hymns: wanted, jobs = cpus().length, out = join(root, 'build/demo'), zip = true, log = () => {} } = {}) {
  const catalogue = JSON.parse(readFileSync(join(root, 'public/data/himnos.json'), 'utf8'))
  const hymns = wanted ? catalogue.hymns.filter(h => wanted.includes(h.number)) : catalogue.hymns
  if (wanted && hymns.length !== wanted.length) throw new Error(`unknown hymn number in ${wanted.join(',')}`)
  const cacheDir = join(out, 'cache', 'words')
  const packDir = join(out, 'pack')
  mkdirSync(cacheDir, { recursive: true })
  rmSync(packDir, { recursive: true, force: true })
  for (const r of RENDITIONS) mkdirSync(join(packDir, r), { recursive: true })

  const layouts = new Map(hymns.map(h => [h.number, layoutHymn(h)]))
  const voices = new Map()
  for (const layout of layouts.values()) {
    for (const w of layout.words) if (w.voiceMs > 0) voices.set(wordKey(w.text), w.voiceMs)
  }
  log(`Speaking ${voices.size} distinct words`)
  const clips = new Map()
  await pool([...voices], jobs, async ([key, voiceMs]) => {
    clips.set(key, await wordClip(key, voiceMs, cacheDir))
  })

  log(`Rendering ${hymns.length} hymns × ${RENDITIONS.length} renditions`)
  let done = 0
  await pool(hymns, jobs, async (hymn) => {
    const layout = layouts.get(hymn.number)
    const voice = voiceTrack(layout, clips)
    const band = accompanimentTrack(hymn, layout)
    const pcm = renditionsPcm(voice, band)
    // Each rendition in turn, so no more than `jobs` encoders run at once.
    for (const r of RENDITIONS) await encodeMp3(pcm[r], join(packDir, r, hymn.mp3Filename))
    if (++done % 50 === 0) log(`  ${done}/${hymns.length}`)
  })

  let zipFile = null
  if (zip) {
    zipFile = join(out, 'orvela-audios.zip')
    rmSync(zipFile, { force: true })
    await new Promise((res, rej) => {
      const z = spawn('zip', ['-0', '-q', '-r', '-D', zipFile, ...RENDITIONS], { cwd: packDir, stdio: 'inherit' })
      z.on('error', rej)
      z.on('close', code => (code === 0 ? res() : rej(new Error(`zip failed (${code})`))))
    })
  }
  return { packDir, zipFile, hymns: hymns.length, layouts }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2)
  const opt = name => (args.includes(name) ? args[args.indexOf(name) + 1] : undefined)
  const list = opt('--hymns')?.split(',').map(Number) ?? (args.includes('--quick') ? QUICK_HYMNS : undefined)
  const started = Date.now()
  const result = await buildDemo({
    hymns: list,
    jobs: Number(opt('--jobs') ?? cpus().length),
    out: resolve(opt('--out') ?? join(root, 'build/demo')),
    zip: !args.includes('--no-zip'),
    log: m => console.log(m),
  })
  const secs = ((Date.now() - started) / 1000).toFixed(1)
  const size = result.zipFile ? `${(statSync(result.zipFile).size / 1e6).toFixed(1)} MB` : 'no archive'
  console.log(`Demo pack: ${result.hymns} hymns in ${secs} s → ${result.zipFile ?? result.packDir} (${size})`)
}
