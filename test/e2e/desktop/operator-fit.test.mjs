// The operator's window on the laptops churches have: on a 1366×768 monitor with a panel, on a
// 1280×720 one and on a 1920×1080 one, the window with its title bar lies inside the work area, every control of the
// list and of a hymn's page is inside it, and the named boxes never cover one another.
import { describe, test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, makeXdg } from './driver.mjs'

const SHOTS = process.env.ORVELA_E2E_SHOTS ?? '/tmp/orvela-operator-fit'
const SCREENS = [
  { operator: '1366x768', panel: 32, width: 1366, height: 768 },
  { operator: '1280x720', panel: 0, width: 1280, height: 720 },
  { operator: '1920x1080', panel: 0, width: 1920, height: 1080 },
]

/** The boxes of the page that must be whole on screen and apart, by name, in page pixels. */
const boxesOf = () => {
  const box = (el) => {
    if (!el) return null
    const r = el.getBoundingClientRect()
    return r.width > 0 && r.height > 0 ? { x: r.x, y: r.y, width: r.width, height: r.height } : null
  }
  const named = {}
  const add = (name, el) => {
    const b = box(el)
    if (b) named[name] = b
  }
  const byLabel = label => document.querySelector(`[aria-label="${label}"]`)
  if (location.pathname === '/online') {
    const keys = [...document.querySelectorAll('aside[aria-label="Teclado numérico"] button')]
    for (const key of keys) add(`tecla ${key.getAttribute('aria-label') ?? key.textContent.trim()}`, key)
    add('búsqueda', document.querySelector('#searchHymn'))
    add('modo de audio', document.querySelector('[aria-label^="Modo de audio"]'))
    add('pantalla completa', byLabel('Pantalla completa'))
    add('proyección', document.querySelector('[data-testid=list-header] [data-testid=projection-toggle]'))
    for (const mode of ['black', 'blank', 'clear']) add(`consola: pantalla ${mode}`, document.querySelector(`[data-testid=screen-${mode}]`))
    add('consola: la pared', document.querySelector('[data-testid=console-live] [data-testid=stage-preview]'))
    add('consola: reproducir', document.querySelector('[data-testid=console-play]'))
    add('consola: Detener', document.querySelector('[data-testid=console-stop]'))
    add('consola: partes en vivo', document.querySelector('[data-testid=console-live-parts]'))
    add('consola: Proyectar', document.querySelector('[data-testid=console-project]'))
    add('consola: partes de la vista previa', document.querySelector('[data-testid=console-preview-parts]'))
  }
  else {
    for (const el of document.querySelectorAll('[data-testid=control-bar] button, [data-testid=control-bar] [role=slider]')) {
      add(`control ${el.getAttribute('aria-label') ?? el.textContent.trim()}`, el)
    }
    add('letra', document.querySelector('[data-testid=lyric-block]') ?? document.querySelector('[data-testid=title-card]'))
    add('vista de la pared', document.querySelector('[data-testid=stage-preview]'))
  }
  return named
}

const inside = (b, area) => b.x >= area.x - 0.5 && b.y >= area.y - 0.5 && b.x + b.width <= area.x + area.width + 0.5 && b.y + b.height <= area.y + area.height + 0.5
const overlap = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 && a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5

for (const screen of SCREENS) {
  describe(`on a ${screen.operator} monitor with a ${screen.panel} px panel`, () => {
    let app
    const workArea = { x: 0, y: screen.panel, width: screen.width, height: screen.height - screen.panel }
    const shots = join(SHOTS, screen.operator)

    before(async () => {
      mkdirSync(shots, { recursive: true })
      app = await new Desktop({ xdg: makeXdg(), twoScreens: { operator: screen.operator, panel: screen.panel } }).start()
      // Settled: the audio panel (an empty library) above the keypad and the search.
      await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('aside[aria-label="Teclado numérico"] button')
        && !!document.querySelector('[data-testid=audio-banner]'), { timeout: 60_000 })
    })
    after(async () => {
      await app?.stop()
      app?.cleanup()
    })

    const x11 = (cmd, ...args) => execFileSync(cmd, ['-display', app.display, ...args], { encoding: 'utf8' })
    /** The window's inside and its frame on the screen. */
    function windowGeometry() {
      const line = x11('xwininfo', '-root', '-tree').split('\n').find(l => l.includes('"Orvela Zorvana":'))
      const id = line.trim().split(/\s+/)[0]
      const info = x11('xwininfo', '-id', id)
      const num = label => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1])
      const [left, right, top, bottom] = x11('xprop', '-id', id, '_NET_FRAME_EXTENTS').match(/= (.*)$/m)[1].split(',').map(Number)
      const inner = { x: num('Absolute upper-left X'), y: num('Absolute upper-left Y'), width: num('Width'), height: num('Height') }
      const hints = x11('xprop', '-id', id, 'WM_NORMAL_HINTS').match(/minimum size: (\d+) by (\d+)/).slice(1).map(Number)
      return { inner, outer: { x: inner.x - left, y: inner.y - top, width: inner.width + left + right, height: inner.height + top + bottom }, minimum: hints }
    }

    async function checkPage(name) {
      const { inner } = windowGeometry()
      // The page laid out at the window's size: just after the window is fitted to the work area
      // the page may still stand at the size it was first given.
      await app.waitFor(h => innerHeight === h, { args: [inner.height] })
      const out = await app.run(boxesOf)
      assert.ok(out.ok, JSON.stringify(out))
      const boxes = Object.entries(out.v).map(([label, b]) => [label, { ...b, x: b.x + inner.x, y: b.y + inner.y }])
      assert.ok(boxes.length > 5, JSON.stringify(out.v))
      for (const [label, b] of boxes) assert.ok(inside(b, workArea), `${name}: ${label} ${JSON.stringify(b)} lies outside the work area ${JSON.stringify(workArea)}`)
      for (let i = 0; i < boxes.length; i++) {
        for (let j = i + 1; j < boxes.length; j++) {
          assert.ok(!overlap(boxes[i][1], boxes[j][1]), `${name}: ${boxes[i][0]} overlaps ${boxes[j][0]}`)
        }
      }
      await app.screenshot(join(shots, `${name}.png`))
      execFileSync('mogrify', ['-crop', `${screen.width}x${screen.height}+0+0`, '+repage', join(shots, `${name}.png`)])
    }

    test('the window with its title bar lies inside the work area, and may not be made bigger than it', async () => {
      const geometry = windowGeometry()
      assert.ok(inside(geometry.outer, workArea), JSON.stringify({ geometry, workArea }))
      const [minWidth, minHeight] = geometry.minimum
      const frameHeight = geometry.outer.height - geometry.inner.height
      assert.ok(minHeight + frameHeight <= workArea.height, `minimum ${minWidth}×${minHeight} with a ${frameHeight} px frame`)
      assert.ok(minWidth <= workArea.width)
      // Not smaller than it must be: the configured 1280 × 720 wherever the monitor holds it.
      assert.equal(minWidth, Math.min(1280, workArea.width - (geometry.outer.width - geometry.inner.width)))
      assert.equal(minHeight, Math.min(720, workArea.height - frameHeight))
    })

    test('the list: every key of the keypad and every control of the bar is on screen, none over another', async () => {
      await checkPage('lista')
    })

    test('a hymn\'s page alone: every control on screen, none over the words', async () => {
      await app.run(() => document.querySelector('#searchHymn').focus())
      await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions: [...'219\uE007'].flatMap(k => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]) }] })
      await app.waitFor(() => location.pathname === '/online/219' && !!document.querySelector('[data-testid=plan-controls]'))
      await checkPage('himno')
    })

    test('the console: the list beside "En vivo" and "Vista previa", every control on screen, none over another', async () => {
      // Opened on the hymn's page, the projection takes that hymn live and the window becomes the console.
      await app.waitFor(() => !!document.querySelector('[data-testid=projection-toggle]'))
      await app.run(() => document.querySelector('[data-testid=projection-toggle]').click())
      await app.waitFor(() => location.pathname === '/online' && !!document.querySelector('[data-testid=console-live-parts]'))
      await app.run(() => document.querySelector('#searchHymn').focus())
      await app.sessionRequest('POST', '/actions', { actions: [{ type: 'key', id: 'kb', actions: [...'1\uE007'].flatMap(k => [{ type: 'keyDown', value: k }, { type: 'keyUp', value: k }]) }] })
      await app.waitFor(() => !!document.querySelector('[data-testid=console-preview-parts]'))
      await checkPage('consola')
    })
  })
}
