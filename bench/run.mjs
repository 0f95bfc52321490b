// Runs every benchmark of the project and prints one table: each figure as the median of its runs
// beside a reference measured in the same run, and their ratio. The table goes to build/bench.txt
// and the rows to build/bench.json. `node bench/run.mjs --table` rebuilds the table from the rows
// of the last run without measuring again.
import { execFileSync, spawnSync } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { cpus, freemem, loadavg, release, totalmem } from 'node:os'
import { join, resolve } from 'node:path'
import { record } from './rows.mjs'

const ROOT = resolve(import.meta.dirname, '..')
const OUT = join(ROOT, 'build')
const WORK = join(OUT, 'bench')
const ROWS = join(WORK, 'rows.jsonl')
const HOST_BENCH = join(ROOT, 'host/build/bench')
// About the size of the real pack's tracks (~280 KB each, 1,839 of them): keeps the run short.
const TRACK_BYTES = process.env.ORVELA_BENCH_TRACK_BYTES ?? '280000'

const tableOnly = process.argv.includes('--table')
if (!tableOnly) rmSync(WORK, { recursive: true, force: true })
mkdirSync(WORK, { recursive: true })
const began = Date.now()
const failures = []
// Every benchmark, here and in the child processes, adds its rows to this file.
process.env.ORVELA_BENCH_ROWS = ROWS

function machine() {
  const osRelease = existsSync('/etc/os-release') ? /PRETTY_NAME="([^"]+)"/.exec(readFileSync('/etc/os-release', 'utf8'))?.[1] : ''
  let fs = ''
  try { fs = execFileSync('findmnt', ['-no', 'FSTYPE', '--target', WORK], { encoding: 'utf8' }).trim() }
  catch { /* unknown */ }
  const gib = b => `${(b / 2 ** 30).toFixed(0)} GiB`
  return `${cpus()[0]?.model.trim()} × ${cpus().length}, ${gib(totalmem())} RAM (${gib(freemem())} free), ${osRelease}, `
    + `Linux ${release()}, build/ on ${fs || '?'}, load ${loadavg().map(l => l.toFixed(1)).join(' ')} at start`
}
const previous = tableOnly && existsSync(join(OUT, 'bench.json')) ? JSON.parse(readFileSync(join(OUT, 'bench.json'), 'utf8')) : null
const machineLine = previous?.machine ?? machine()

function step(title, fn) {
  const t = Date.now()
  process.stderr.write(`bench: ${title}…\n`)
  try { fn() }
  catch (e) { failures.push(`${title}: ${String(e.message ?? e).split('\n')[0]}`) }
  process.stderr.write(`bench: ${title} took ${((Date.now() - t) / 1000).toFixed(0)} s\n`)
}

function run(cmd, args, env = {}) {
  const r = spawnSync(cmd, args, { cwd: ROOT, stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, ...env } })
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')} exited ${r.status ?? r.signal}`)
}

// Google Benchmark: one timed run per repetition, figure and reference interleaved at random.
function hostBench(binary, filter, env = {}) {
  const out = join(WORK, `${binary}-${filter.replace(/\W+/g, '_')}.json`)
  run(join(HOST_BENCH, binary), [`--benchmark_filter=${filter}`, '--benchmark_enable_random_interleaving=true',
    `--benchmark_out=${out}`, '--benchmark_out_format=json'], env)
  const stats = {}
  for (const b of JSON.parse(readFileSync(out, 'utf8')).benchmarks) {
    const key = b.run_name.split('/iterations:')[0]
    const scale = { ns: 1e-6, us: 1e-3, ms: 1, s: 1e3 }[b.time_unit]
    stats[key] ??= { runs: b.repetitions, counters: {} }
    if (b.aggregate_name) stats[key][b.aggregate_name] = b.real_time * scale
    for (const [k, v] of Object.entries(b)) if (k === 'body_bytes' || k === 'bytes_per_second') stats[key].counters[k] = v
  }
  return stats
}

function hostRow(stats, group, figure, key, reference, refKey, note) {
  const a = stats[key]
  const b = stats[refKey]
  if (!a?.median || !b?.median) throw new Error(`missing ${key} or ${refKey}`)
  record({ group, figure, unit: 'ms', value: a.median, p95: a.p95, runs: a.runs, reference, refValue: b.median, note })
}

if (!tableOnly) measure()

function measure() {
  step('asset serving', () => {
    const s = hostBench('assets_bench', '.')
    const kb = k => `${Math.round(s[k].counters.body_bytes / 1000)} KB`
    hostRow(s, 'Asset scheme (host)', `serve hymn page /online/12 (${kb('serve/hymn_page')})`, 'serve/hymn_page',
      'read the same bytes from a cached file', 'read_from_disk/hymn_page')
    hostRow(s, 'Asset scheme (host)', `serve catalogue /data/himnos.json (${kb('serve/catalogue')})`, 'serve/catalogue',
      'read the same bytes from a cached file', 'read_from_disk/catalogue')
  })

  step('library status', () => {
    const s = hostBench('audio_pack_bench', 'StatusFull|List')
    hostRow(s, 'Audio library (host)', 'get_audio_status, ready library of 1,839 tracks', 'BM_StatusFullLibrary',
      'std::filesystem walk of the same files', 'BM_ListLibrary')
  })

  step('pack install', () => {
    const s = hostBench('audio_pack_bench', 'Install|Unzip', { ORVELA_BENCH_TRACK_BYTES: TRACK_BYTES })
    const mb = Math.round(1839 * Number(TRACK_BYTES) / 1e6)
    hostRow(s, 'Audio library (host)', `install a 1,839-track pack (${mb} MB, stored)`, 'BM_InstallPack',
      'unzip -o + sync, same archive and disk', 'BM_UnzipAndSync')
  })

  step('download', () => {
    const s = hostBench('audio_pack_bench', 'Fetch|Curl')
    hostRow(s, 'Audio library (host)', 'download 512 MiB from a loopback server', 'BM_FetchLoopback',
      'curl -o, same server', 'BM_CurlLoopback')
  })

  step('own songs', () => {
    const s = hostBench('songs_bench', '.')
    hostRow(s, 'Own songs (host)', 'save_songs: 1,000 songs read, checked and kept in one transaction', 'BM_SaveThousandSongs',
      'the same songs read and checked, nothing stored', 'BM_ReadThousandSongs')
  })

  step('own songs export', () => {
    const s = hostBench('archive_bench', '.')
    hostRow(s, 'Own songs (host)', 'export ZIP: 1,000 song files deflated and 20 recordings of 5 MB stored, our writer',
      'BM_ExportOurWriter', 'libzip writing the same files the same way', 'BM_ExportLibzip')
  })

  step('Bible passage read', () => {
    const s = hostBench('bible_bench', '.')
    hostRow(s, 'Bible (host)', 'read_passage command, 30 verses (John 3:1-30)', 'BM_ReadPassageCommand',
      'same verses, plain C++ loop over SWORD', 'BM_PlainSwordLoop')
  })
  step('bridge in the real window', () => run('node', ['bench/bridge-bench.mjs']))
  step('Bible in the real window', () => run('node', ['bench/bible.mjs'], { RUNS_BIBLE: process.env.RUNS_BIBLE ?? '9' }))
  step('highlight lag in the real window', () => run('node', ['bench/highlight-lag.mjs']))
  step('cold start', () => run('node', ['bench/cold-start.mjs'], { RUNS: process.env.RUNS ?? '11' }))
  step('crash recovery', () => run('node', ['bench/crash-recovery.mjs'], { RUNS: process.env.RUNS_CRASH ?? '5' }))
  step('Enter to playing', () => run('node', ['bench/enter-to-play.mjs']))
  step('memory', () => run('node', ['bench/memory.mjs'], { RUNS: process.env.RUNS_MEMORY ?? '3' }))
  step('memory through a plan', () => run('node', ['bench/plan-memory.mjs']))
  step('projection', () => run('node', ['bench/projection.mjs'], { RUNS: process.env.RUNS_PROJECTION ?? '3' }))
  step('network companion', () => run('node', ['bench/companion.mjs']))
  step('search and lyric engine', () => run('npx', ['vitest', 'bench', '--run', '--project', 'unit']))
  step('web build', () => run('node', ['bench/web.mjs']))
}

// The table.
const rows = existsSync(ROWS) ? readFileSync(ROWS, 'utf8').trim().split('\n').filter(Boolean).map(l => JSON.parse(l)) : []
const order = ['Asset scheme (host)', 'Audio library (host)', 'Bible (host)', 'Bridge (real window)', 'Bible (real window)', 'Lyric stage (real window)',
  'Start and memory (real window)', 'Projection (real windows, two monitors)',
  'Network companion (real window, phone in another namespace)', 'Web (Chromium)']
const groupRank = g => (order.indexOf(g) + 1 || order.length + 1)
rows.sort((a, b) => groupRank(a.group) - groupRank(b.group))

function show(value, unit) {
  if (value === undefined || Number.isNaN(value)) return '—'
  if (unit !== 'ms') return `${value.toFixed(1)} ${unit}`
  if (value < 0.01) return `${(value * 1000).toFixed(2)} µs`
  if (value < 0.9995) return `${(value * 1000).toFixed(0)} µs`
  if (value < 10_000) return `${value.toFixed(value < 10 ? 2 : 0)} ms`
  return `${(value / 1000).toFixed(1)} s`
}
const header = ['Figure', 'Median', 'p95', 'Runs', 'Reference (same run)', 'Ref. median', 'Ratio']
const lines = []
let group = ''
for (const r of rows) {
  if (r.group !== group) {
    group = r.group
    lines.push([`${group}`, '', '', '', '', '', ''])
  }
  lines.push([`  ${r.figure}`, show(r.value, r.unit), r.p95 === undefined ? '' : show(r.p95, r.unit), String(r.runs),
    r.reference, show(r.refValue, r.unit), `${(r.value / r.refValue).toFixed(2)}×`])
  if (r.note) lines.push([`    (${r.note})`, '', '', '', '', '', ''])
}
// Group and note lines stand alone and do not widen the columns.
const widths = header.map((h, i) => Math.max(h.length, ...lines.filter(l => l[1] !== '').map(l => l[i].length)))
const fmt = cells => cells.map((c, i) => (i >= 1 && i <= 3) || i >= 5 ? c.padStart(widths[i]) : c.padEnd(widths[i])).join('  ').trimEnd()
const minutes = previous ? previous.minutes.toFixed(1) : ((Date.now() - began) / 60000).toFixed(1)
const when = previous?.when ?? `${new Date().toISOString().slice(0, 16)}Z`
const table = [
  `Orvela benchmarks, ${when}`,
  `Machine: ${machineLine}`,
  'Ratio = figure median ÷ reference median (below 1: faster or smaller than the reference).',
  '',
  fmt(header),
  fmt(widths.map(w => '-'.repeat(w))),
  ...lines.map(l => (l[1] === '' && l[4] === '' ? l[0] : fmt(l))),
  '',
  `All benchmarks took ${minutes} min.`,
  ...failures.map(f => `FAILED: ${f}`),
].join('\n')
console.log(table)
writeFileSync(join(OUT, 'bench.txt'), `${table}\n`)
writeFileSync(join(OUT, 'bench.json'), `${JSON.stringify({ when, machine: machineLine, minutes: Number(minutes), rows, failures }, null, 2)}\n`)
process.stderr.write(`written to ${join(OUT, 'bench.txt')} and bench.json\n`)
process.exit(failures.length ? 1 : 0)
