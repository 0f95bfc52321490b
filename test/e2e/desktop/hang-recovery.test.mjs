// A web process that stops answering for good (as one deadlocked inside its media stack does) is
// ended after a few seconds, and the page comes back as after a crash. The process is stopped
// with SIGSTOP; a key pressed in the window is what makes WebKit notice that it does not answer.
// WebDriver's session ends with the ended process, so from there on the test watches the
// processes and the screen.
import { describe, test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg } from './driver.mjs'
import { pressIn, programPid, readText, shoot, until, webProcesses } from './crash-page.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-hang'
const TITLE = 'Orvela Zorvana'

mkdirSync(SHOTS, { recursive: true })

const alive = (p) => {
  try {
    process.kill(p, 0)
    return true
  }
  catch {
    return false
  }
}

describe('a page whose web process stops answering', () => {
  const xdg = makeXdg()
  let app
  let stopped = []

  before(async () => {
    app = await new Desktop({ xdg }).start()
    await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('#searchHymn'), { timeout: 60_000 })
  })

  after(async () => {
    for (const p of stopped.filter(alive)) process.kill(p, 'SIGCONT')
    await app?.stop()
    app?.cleanup()
  })

  test('is ended, a new process loads the page again, and the operator is told', async () => {
    const pid = programPid(app)
    stopped = webProcesses(pid)
    assert.ok(stopped.length > 0, 'the page has a web process')
    for (const p of stopped) process.kill(p, 'SIGSTOP')

    await until(() => {
      // Input waits for an answer: WebKit finds the process silent a few seconds after a key.
      pressIn(app.display, TITLE, 'shift')
      return stopped.every(p => !alive(p))
    }, 'the silent web process is ended', 60_000)
    await until(() => webProcesses(pid).some(p => !stopped.includes(p)), 'a new web process')
    await until(() => readText(shoot(app.display, join(SHOTS, 'hang-notice.png'))).includes('se volvió a cargar'),
      'the operator is told the window was loaded again')
    await until(() => readText(shoot(app.display, join(SHOTS, 'hang-after.png'))).includes('encontramos'),
      'the hymn list is drawn again')
  })
})
