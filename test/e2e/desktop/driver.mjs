// Drives the real desktop executable under Xvfb through WebKitWebDriver.
// Starts its own Xvfb, D-Bus session and driver, with fresh XDG folders, and stops only what it
// started (by PID).
import { spawn, execFileSync } from 'node:child_process'
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync, existsSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { freePort } from '../../../scripts/free-port.mjs'

export const ROOT = resolve(import.meta.dirname, '../../..')
export const APP_BINARY = process.env.ORVELA_E2E_BINARY ?? join(ROOT, 'host/build-e2e/landing_orvela')

const sleep = ms => new Promise(r => setTimeout(r, ms))
// How long an element may take to appear before a lookup fails.
const ELEMENT_WAIT_MS = 30_000

/**
 * Resolves with `check`'s first truthy answer (it may be async), asked every `interval` ms; fails
 * naming `what` once `timeout` has passed. For what happens outside the page (files, processes,
 * servers); the page's own conditions go through Desktop.waitFor.
 */
export async function until(check, what, { timeout = 30_000, interval = 50 } = {}) {
  const end = Date.now() + timeout
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > end) throw new Error(`timed out waiting until ${what}`)
    await sleep(interval)
  }
}

// Test files run side by side: a display number is claimed with a file made exclusively (its
// holder's PID inside) before any X server is started on it, or two starts at the same moment
// could both pick it and one program would land on the other's server.
function claimDisplay() {
  for (let n = 120; n < 400; n++) {
    if (existsSync(`/tmp/.X${n}-lock`) || existsSync(`/tmp/.X11-unix/X${n}`)) continue
    const claim = join(tmpdir(), `orvela-e2e-display-${n}.claim`)
    try {
      writeFileSync(claim, String(process.pid), { flag: 'wx' })
      return { number: n, claim }
    }
    catch {
      // A claim whose holder has gone is free again.
      const holder = Number(readFileSync(claim, 'utf8'))
      if (holder && !alive(holder)) rmSync(claim, { force: true })
    }
  }
  throw new Error('no free X display')
}

function alive(pid) {
  try {
    process.kill(pid, 0)
    return true
  }
  catch (e) { return e.code === 'EPERM' }
}

/** Fresh XDG folders; `downloads` names the user's Downloads folder in user-dirs.dirs. */
export function makeXdg() {
  const root = mkdtempSync(join(tmpdir(), 'orvela-e2e-'))
  const dirs = {
    root,
    data: join(root, 'data'),
    config: join(root, 'config'),
    cache: join(root, 'cache'),
    home: join(root, 'home'),
    downloads: join(root, 'home', 'Descargas'),
    /** The program's audio library. */
    library: join(root, 'data', 'org.orvela.Zorvana', 'orvela'),
  }
  for (const d of [dirs.config, dirs.cache, dirs.home, dirs.downloads]) mkdirSync(d, { recursive: true })
  writeFileSync(join(dirs.config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="$HOME/Descargas"\n`)
  return dirs
}

export class Desktop {
  /**
   * `twoScreens`: Xorg with two monitors and openbox (scripts/e2e/two-screens.sh) instead of Xvfb;
   * `{ operator: '1366x768', panel: 32 }` makes the operator's monitor that size and keeps a
   * panel's height at the top of each monitor out of the work area.
   */
  constructor({ xdg = makeXdg(), env = {}, twoScreens = false } = {}) {
    this.xdg = xdg
    this.extraEnv = env
    this.twoScreens = twoScreens
    this.children = []
  }

  async start() {
    await this.startEnvironment()
    await this.openSession()
    return this
  }

  /** Starts the program and waits until its first page of the app origin has loaded. */
  static async open(options) {
    const app = await new Desktop(options).start()
    await app.waitFor(() => document.readyState === 'complete' && location.protocol === 'app:')
    return app
  }

  /** Xvfb, a session bus and the WebDriver server; no program yet. */
  async startEnvironment() {
    const { number: display, claim } = claimDisplay()
    this.displayClaim = claim
    this.display = `:${display}`
    if (this.twoScreens) {
      const mode = typeof this.twoScreens === 'object' ? [this.twoScreens.operator, String(this.twoScreens.panel ?? 0)] : []
      const out = execFileSync('bash', [join(ROOT, 'scripts/e2e/two-screens.sh'), 'start', String(display), ...mode], { encoding: 'utf8' })
      const [, dir, pids] = out.match(/DIR=(\S+) PIDS=(.+)$/m)
      this.screens = { dir, pids: pids.trim().split(/\s+/) }
    }
    else {
      this.spawn('Xvfb', [this.display, '-screen', '0', '1600x900x24', '-nolisten', 'tcp'])
      await until(() => existsSync(`/tmp/.X11-unix/X${display}`), 'Xvfb listens')
    }

    // A private session bus; its address goes to the app through the environment.
    const bus = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], { encoding: 'utf8' })
      .trim().split('\n')
    this.busAddress = bus[0]
    this.busPid = Number(bus[1])

    this.env = {
      ...process.env,
      DISPLAY: this.display,
      HOME: this.xdg.home,
      XDG_DATA_HOME: this.xdg.data,
      XDG_CONFIG_HOME: this.xdg.config,
      XDG_CACHE_HOME: this.xdg.cache,
      GSETTINGS_BACKEND: 'memory',
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
      DBUS_SESSION_BUS_ADDRESS: this.busAddress,
      ...this.extraEnv,
    }
    this.port = await freePort()
    this.spawn('WebKitWebDriver', [`--port=${this.port}`], { env: this.env })
    await until(() => fetch(`http://127.0.0.1:${this.port}/status`).then(() => true, () => false), 'WebKitWebDriver answers')
  }

  /** Starts the program (or another WebKitGTK program with WebDriver support) under WebDriver. */
  async openSession({ binary = APP_BINARY, args = ['--automation'] } = {}) {
    const session = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary, args },
        },
      },
    })
    this.session = session.sessionId
    // An element looked up is waited for: on a busy machine the page may not have drawn it yet.
    await this.sessionRequest('POST', '/timeouts', { script: 300_000, implicit: ELEMENT_WAIT_MS })
    return this
  }

  /** The WebDriver id of the element, once it is there (`using`: 'css selector' or 'xpath'). */
  async find(value, using = 'css selector') {
    return Object.values(await this.sessionRequest('POST', '/element', { using, value }))[0]
  }

  /**
   * A real pointer click on the element, once it is there and can take it: an element the page
   * draws anew between the lookup and the click is looked up again.
   */
  async click(value, using = 'css selector') {
    const end = Date.now() + ELEMENT_WAIT_MS
    for (;;) {
      try {
        await this.sessionRequest('POST', `/element/${await this.find(value, using)}/click`, {})
        return
      }
      catch (error) {
        if (Date.now() > end || !/stale element|not interactable|click intercepted/.test(String(error.message))) throw error
        await sleep(100)
      }
    }
  }

  spawn(cmd, args, opts = {}) {
    const child = spawn(cmd, args, { stdio: ['ignore', 'ignore', process.env.ORVELA_E2E_VERBOSE ? 'inherit' : 'ignore'], ...opts })
    this.children.push(child)
    return child
  }

  async request(method, path, body) {
    const res = await fetch(`http://127.0.0.1:${this.port}${path}`, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    const json = await res.json()
    if (!res.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value ?? json)}`)
    return json.value
  }

  sessionRequest(method, path, body) {
    return this.request(method, `/session/${this.session}${path}`, body)
  }

  /** Runs `fn` (its source) in the page as an async script; resolves with its result. */
  async run(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn.toString()})(...Array.from(arguments).slice(0, -1)))
        .then(v => done({ ok: true, v }), e => done({ ok: false, e: typeof e === 'string' ? e : String(e && e.message || e) }));`
    const out = await this.sessionRequest('POST', '/execute/async', { script, args })
    return out
  }

  async url() { return await this.sessionRequest('GET', '/url') }
  async navigate(url) { return await this.sessionRequest('POST', '/url', { url }) }
  async title() { return await this.sessionRequest('GET', '/title') }
  async back() { return await this.sessionRequest('POST', '/back', {}) }

  /** `describe`, run in the page on a timeout, says what the page showed instead. */
  async waitFor(fn, { timeout = 15000, interval = 100, args = [], describe = null } = {}) {
    const end = Date.now() + timeout
    let last
    while (Date.now() < end) {
      last = await this.run(fn, ...args).catch(e => ({ ok: false, e: String(e) }))
      if (last.ok && last.v) return last.v
      await sleep(interval)
    }
    const seen = describe ? ` (the page showed ${JSON.stringify((await this.run(describe).catch(e => ({ e: String(e) }))).v)})` : ''
    throw new Error(`timed out waiting for ${fn}: ${JSON.stringify(last)}${seen}`)
  }

  /** PNG of the whole X screen, after two animation frames so the picture is current. */
  async screenshot(file) {
    await this.run(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))))
    execFileSync('import', ['-display', this.display, '-window', 'root', file])
  }

  async stop() {
    try { if (this.session) await this.sessionRequest('DELETE', '') }
    catch { /* already gone */ }
    for (const child of this.children.reverse()) {
      try { child.kill('SIGTERM') }
      catch { /* gone */ }
    }
    if (this.busPid) try { process.kill(this.busPid) }
    catch { /* gone */ }
    if (this.screens) {
      execFileSync('bash', [join(ROOT, 'scripts/e2e/two-screens.sh'), 'stop', this.screens.dir, ...this.screens.pids])
      this.screens = null
    }
    if (this.displayClaim) rmSync(this.displayClaim, { force: true })
    this.displayClaim = null
  }

  // The program may still be writing on its way out: retry, as rm -rf would race it too.
  cleanup() { rmSync(this.xdg.root, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }) }
}
