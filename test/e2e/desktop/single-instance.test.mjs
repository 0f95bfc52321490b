// One program per user: started again while it runs (from the menu, a second click), the program
// brings its window forward and starts nothing else, so two windows never work on the same
// library and service plan. A desktop with a window manager (openbox), so that a window can be
// minimised and brought back.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { Desktop, APP_BINARY } from './driver.mjs'
import { programPid, until } from './crash-page.mjs'

const TITLE = 'Orvela Zorvana'
let app

before(async () => {
  app = await new Desktop({ twoScreens: true }).start()
  await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
})

after(async () => {
  await app?.stop()
  app?.cleanup()
})

const x = (cmd, args) => execFileSync(cmd, args, { env: { ...process.env, DISPLAY: app.display }, encoding: 'utf8' }).trim()
const mainWindows = () => x('xdotool', ['search', '--name', `^${TITLE}$`]).split('\n').filter(Boolean)
const viewable = id => /Map State: IsViewable/.test(x('xwininfo', ['-id', id]))

/**
 * Starts the program as the desktop's menu would, in the same session; resolves with how it
 * ended, or with the windows it opened when it still runs after `timeout` (it is stopped then).
 */
function startAgain(timeout = 30_000) {
  const child = spawn(APP_BINARY, [], { env: app.env, stdio: 'ignore' })
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      resolve({ stillRunning: true, windows: mainWindows().length })
      child.kill('SIGTERM')
    }, timeout)
    child.once('exit', (code, signal) => {
      clearTimeout(timer)
      resolve({ code, signal })
    })
  })
}

test('a second start brings the minimised window forward and ends; nothing else starts', async () => {
  const pid = programPid(app)
  const [window] = mainWindows()
  assert.ok(window, 'the program has its window')
  x('xdotool', ['windowminimize', '--sync', window])
  assert.equal(viewable(window), false, 'the window is minimised')

  const ended = await startAgain()
  assert.deepEqual(ended, { code: 0, signal: null }, 'the second start ends at once, without an error')
  await until(() => viewable(window), 'the running window is shown again', 15_000)
  await until(() => x('xdotool', ['getactivewindow']) === window, 'the running window has the focus', 15_000)

  assert.deepEqual(mainWindows(), [window], 'still one window')
  assert.equal(programPid(app), pid, 'the same program runs')
  const page = await app.run(() => location.pathname)
  assert.equal(page.v, '/online', 'its page goes on as it was')
})
