// Watching the program from outside, for tests in which a web process dies: WebKitWebDriver's
// session ends with the first crash, so from then on the test looks at the processes, the sound
// server, and the screen (screenshots read back with tesseract).
import { execFileSync } from 'node:child_process'
import { readFileSync } from 'node:fs'

const sleep = ms => new Promise(r => setTimeout(r, ms))

function children(pid) {
  const out = execFileSync('ps', ['--ppid', String(pid), '-o', 'pid=,comm='], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] })
    .trim()
  if (!out) return []
  return out.split('\n').map((line) => {
    const [p, ...name] = line.trim().split(/\s+/)
    return { pid: Number(p), name: name.join(' ') }
  })
}

function startTicks(pid) {
  return Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[19])
}

/** The PID of the program started by this test's WebDriver server. */
export function programPid(app) {
  const driver = app.children.find(c => c.spawnfile === 'WebKitWebDriver')
  const program = children(driver.pid).find(c => c.name.startsWith('landing_orvela'))
  if (!program) throw new Error('the program is not running')
  return program.pid
}

/** The program's web processes, oldest first. */
export function webProcesses(pid) {
  try {
    return children(pid).filter(c => c.name.startsWith('WebKitWebProces')).map(c => c.pid)
      .sort((a, b) => startTicks(a) - startTicks(b))
  }
  catch {
    return [] // one ended while being read
  }
}

/** Streams playing on the sound server. */
export function sinkInputs(address) {
  const out = execFileSync('pactl', ['list', 'short', 'sink-inputs'], { env: { ...process.env, PULSE_SERVER: address }, encoding: 'utf8' })
  return out.trim() ? out.trim().split('\n').length : 0
}

export async function until(check, what, timeout = 30_000) {
  const end = Date.now() + timeout
  let last
  while (Date.now() < end) {
    try {
      last = await check()
    }
    catch (e) {
      last = e
    }
    if (last && !(last instanceof Error)) return last
    await sleep(200)
  }
  throw new Error(`timed out waiting until ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`)
}

/** The X screen as it is now, without asking the page (which may be gone). */
export function shoot(display, file) {
  execFileSync('import', ['-display', display, '-window', 'root', file])
  return file
}

const crop = area => `${Math.round(area.width)}x${Math.round(area.height)}+${Math.round(area.x)}+${Math.round(area.y)}`

/**
 * The words tesseract reads in an area of a screenshot (the whole picture without one), lower
 * case. The program's texts are light on dark (the stage, the messages' bars): they read best
 * cut to black and white and turned over.
 */
export function readText(file, area = null, { scale = 300 } = {}) {
  const args = [file, ...(area ? ['-crop', crop(area), '+repage'] : []), '-colorspace', 'gray', '-resize', `${scale}%`,
    '-threshold', '50%', '-negate', 'png:-']
  const png = execFileSync('convert', args)
  return execFileSync('tesseract', ['stdin', 'stdout', '-l', 'spa', '--psm', '6'], { input: png, encoding: 'utf8', stdio: ['pipe', 'pipe', 'ignore'] })
    .toLowerCase().replace(/\s+/g, ' ')
}

/**
 * How much of the seek bar is filled, 0 to 1, read from the picture: the fill is the bar's
 * emerald colour along its middle row. `bar` is the bar's area on the screen.
 */
export function seekFill(file, bar) {
  const row = { x: bar.x, y: bar.y + bar.height / 2, width: bar.width, height: 1 }
  const raw = execFileSync('convert', [file, '-crop', crop(row), '+repage', '-depth', '8', 'rgb:-'])
  let last = -1
  for (let i = 0; i + 2 < raw.length; i += 3) {
    const [r, g, b] = [raw[i], raw[i + 1], raw[i + 2]]
    // Tailwind's emerald-500, rgb(16 185 129), with room for antialiasing.
    if (Math.abs(r - 16) < 40 && Math.abs(g - 185) < 40 && Math.abs(b - 129) < 40) last = i / 3
  }
  return last < 0 ? 0 : (last + 1) / Math.round(bar.width)
}

/** Mean brightness (0 to 1) of an area of a screenshot. */
export function brightness(file, area) {
  return Number(execFileSync('convert', [file, '-crop', crop(area), '+repage', '-colorspace', 'gray', '-format', '%[fx:mean]', 'info:'], { encoding: 'utf8' }))
}

/** Presses a key in the window titled `title`, as the operator would (xdotool). */
export function pressIn(display, title, key) {
  const env = { ...process.env, DISPLAY: display }
  const id = execFileSync('xdotool', ['search', '--name', `^${title}$`], { env, encoding: 'utf8' }).trim().split('\n')[0]
  execFileSync('xdotool', ['windowfocus', '--sync', id], { env })
  execFileSync('xdotool', ['key', '--window', id, key], { env })
}
