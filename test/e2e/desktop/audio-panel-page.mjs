// What the offline audio panel shows in the real window, and how a user works it.
import assert from 'node:assert/strict'

export const TITLES = {
  missing: 'Faltan los audios locales para usar sin internet',
  ready: 'Actualizar o reemplazar pistas de audio locales',
  partial: count => `Faltan pistas por actualizar (${count} de 1,839 pistas locales)`,
}
export const DESCRIPTIONS = {
  missing: 'Actualmente solo podrás reproducir si hay internet. Descarga el paquete una única vez o cárgalo desde una memoria USB (orvela-audios.zip).',
  partial: 'Tienes pistas instaladas, pero faltan pistas del modo Acapella. Descarga el paquete actualizado o cárgalo desde USB (orvela-audios.zip).',
  ready: 'Puedes volver a descargar el paquete o importar un archivo orvela-audios.zip actualizado para reemplazar las pistas actuales.',
}
export const BUTTONS = {
  detected: 'Importar orvela-audios.zip detectado en Descargas',
  download: 'Descargar audios (~3.68 GB)',
  file: 'Cargar ZIP desde USB o carpeta',
  close: 'Cerrar',
  replace: 'Reemplazar pistas',
  cancel: 'Cancelar',
}
export const SELECTORS = {
  banner: '[data-testid=audio-banner]',
  detected: '[data-testid=audio-import-detected]',
  download: '[data-testid=audio-download]',
  file: '[data-testid=audio-import-file]',
  close: '[data-testid=audio-close]',
  replace: '[data-testid=audio-replace]',
}

/** The panel as the user sees it (null before the list page has mounted). */
export async function panel(app) {
  const out = await app.run(() => {
    const banner = document.querySelector('[data-testid=audio-banner]')
    if (!banner) return null
    const box = banner.querySelector('[data-testid=audio-panel]')
    const text = selector => banner.querySelector(selector)?.textContent.trim() ?? null
    return {
      case: box?.dataset.case ?? null,
      title: box?.querySelector('[data-slot=title]')?.textContent.trim() ?? null,
      description: box?.querySelector('[data-slot=description]')?.textContent.trim() ?? null,
      buttons: [...banner.querySelectorAll('button')].map(b => `${b.textContent.trim()}${b.disabled ? ' [disabled]' : ''}`),
      progress: text('[data-testid=audio-progress-message]'),
      percent: text('[data-testid=audio-progress-percent]'),
      error: text('[data-testid=audio-error]'),
      ready: text('[data-testid=audio-ready-text]'),
    }
  })
  if (!out.ok) throw new Error(out.e)
  return out.v
}

/** Waits until `check(panel)` holds; returns that panel. */
export async function panelWhen(app, check, timeout = 120_000) {
  const end = Date.now() + timeout
  let last
  while (Date.now() < end) {
    last = await panel(app).catch(() => null)
    if (last && check(last)) return last
    await new Promise(r => setTimeout(r, 100))
  }
  throw new Error(`panel never reached the expected state; last: ${JSON.stringify(last)}`)
}

/** A real pointer click, through WebDriver. */
export async function click(app, selector) {
  await app.click(selector)
}

/** Two clicks in one turn of the page, before it has had a chance to redraw the button as disabled. */
export async function clickTwiceAtOnce(app, selector) {
  const clicks = await app.run((s) => {
    const button = document.querySelector(s)
    button.click()
    button.click()
  }, selector)
  assert.ok(clicks.ok, JSON.stringify(clicks))
}

/**
 * Starts recording what the progress block shows (message, percentage, bar state, with the
 * panel's buttons at that moment) and, through
 * a listener of its own, every progress event the host sends, until `recorded` is read.
 */
export async function startRecording(app) {
  const out = await app.run(async () => {
    const seen = []
    const events = []
    const snap = () => {
      const block = document.querySelector('[data-testid=audio-progress]')
      if (!block) return
      const entry = [
        block.querySelector('[data-testid=audio-progress-message]')?.textContent.trim(),
        block.querySelector('[data-testid=audio-progress-percent]')?.textContent.trim() ?? null,
        block.querySelector('[data-state]')?.dataset.state ?? null,
        [...document.querySelectorAll('[data-testid=audio-banner] button')].map(b => `${b.textContent.trim()}${b.disabled ? ' [disabled]' : ''}`),
      ]
      if (JSON.stringify(seen.at(-1)) !== JSON.stringify(entry)) seen.push(entry)
    }
    window.__panelObserver?.disconnect()
    window.__panelObserver = new MutationObserver(snap)
    window.__panelObserver.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true })
    window.__panelSeen = seen
    window.__panelEvents = events
    if (!window.__panelListening) {
      const host = window.__ORVELA_HOST__
      const handler = host.transformCallback(e => window.__panelEvents.push([e.payload.stage, e.payload.message]))
      await host.invoke('event:listen', { event: 'audio-pack://progress', handler })
      window.__panelListening = true
    }
  })
  if (!out.ok) throw new Error(out.e)
}

/** What was recorded since `startRecording`: progress snapshots and host events. */
export async function recorded(app) {
  const out = await app.run(() => ({ progress: window.__panelSeen, events: window.__panelEvents }))
  if (!out.ok) throw new Error(out.e)
  return out.v
}
