// The hymn player in Chromium against the generated site; tracks are generated tones served
// in place of the remote audio server, so nothing reaches the network.
import { expect as baseExpect, test, type Page } from '@playwright/test'
import {
  audioState, fulfilMp3, loadCatalogue, pickHymn, playingPast, serveAudio, serveCatalogue, toneMp3, withHymn,
} from './fixtures/hymnPage'
import { holdRequests } from './fixtures/hold'

// Media start-up is slow on a loaded machine: waits are generous, never the reason to pass.
const expect = baseExpect.configure({ timeout: 20_000 })

async function seekTo(page: Page, seconds: number) {
  await page.locator('audio').evaluate((el: HTMLAudioElement, t: number) => new Promise<void>((resolve) => {
    el.addEventListener('seeked', () => resolve(), { once: true })
    el.currentTime = t
  }), seconds)
}

// Loaded test machines make media start slowly; the checks below wait for events, not for time.
test.describe.configure({ timeout: 120_000 })

test.describe('hymn player: playback', () => {
  test('starts playing by itself and records the hymn in the history', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    const server = await serveAudio(page, {}, toneMp3(12))
    await page.goto(`/online/${hymn.id}`)
    await playingPast(page, 0.3)
    expect(server.renditionsRequested()[0]).toBe('cantado')
    await expect(page.getByRole('button', { name: 'Pausar' })).toBeVisible()
    const recent = await page.evaluate(() => JSON.parse(localStorage.getItem('orvela_recent_hymns_v1') ?? '[]'))
    expect(recent[0]).toMatchObject({ id: hymn.id, number: hymn.number, title: hymn.title })
  })

  test('pausing and playing again moves the hymn back to the front of the history', async ({ page, request }) => {
    const catalogue = await loadCatalogue(request)
    const hymn = pickHymn(catalogue)
    const other = catalogue.hymns.find(h => h.id !== hymn.id)!
    await page.addInitScript(([o]) => {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1')
        localStorage.setItem('orvela_recent_hymns_v1', JSON.stringify([o]))
      }
    }, [{ id: other.id, number: other.number, title: other.title, playedAt: 1 }])
    await serveAudio(page, {}, toneMp3(12))
    await page.goto(`/online/${hymn.id}`)
    await playingPast(page, 0.2)
    const firstPlay = await page.evaluate(() => JSON.parse(localStorage.getItem('orvela_recent_hymns_v1')!))
    expect(firstPlay.map((e: { id: number }) => e.id)).toEqual([hymn.id, other.id])

    await page.getByRole('button', { name: 'Pausar' }).click()
    await expect(page.getByRole('button', { name: 'Reproducir' })).toBeVisible()
    // Pressed again once the page's clock has moved past the first play's time.
    await page.waitForFunction(t => Date.now() > t, firstPlay[0].playedAt)
    await page.getByRole('button', { name: 'Reproducir' }).click()
    await expect.poll(async () => (await page.evaluate(() =>
      JSON.parse(localStorage.getItem('orvela_recent_hymns_v1')!)))[0].playedAt).toBeGreaterThan(firstPlay[0].playedAt)
  })

  test('the clock shows 00:00 and the loading badge until the duration is known', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    const body = toneMp3(75)
    const release = await holdRequests(page, 'https://audio.orvela.example/**', route => fulfilMp3(route, body))
    await page.goto(`/online/${hymn.id}`)
    await expect(page.getByText('Cargando audio...')).toBeVisible()
    await expect(page.getByTestId('duration')).toHaveText('00:00')
    await expect(page.getByTestId('current-time')).toHaveText('00:00')
    release()
    await expect(page.getByTestId('duration')).toHaveText('01:15')
    await expect(page.getByText('Cargando audio...')).toBeHidden()
  })
})

test.describe('hymn player: control bar', () => {
  test('a control\'s tooltip is made under the pointer or the keyboard focus, and goes with them', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    await serveAudio(page, {}, toneMp3(12))
    await page.goto(`/online/${hymn.id}`)
    await playingPast(page, 0.2)
    await expect(page.getByRole('tooltip')).toHaveCount(0)
    const back = page.getByRole('button', { name: 'Volver' })
    await back.hover()
    await expect(page.getByRole('tooltip', { name: 'Volver' })).toBeVisible()
    await page.mouse.move(0, 0)
    await expect(page.getByRole('tooltip')).toHaveCount(0)
    // A pressed-state button (its name is its tooltip) and a rendition button, reached by keyboard.
    await back.focus()
    await page.keyboard.press('Tab')
    await expect(page.getByRole('button', { name: 'Pausar' })).toBeFocused()
    await expect(page.getByRole('tooltip', { name: 'Pausar' })).toBeVisible()
    await page.keyboard.press('Tab')
    await expect(page.getByRole('button', { name: 'Repetir Infinito' })).toBeFocused()
    await expect(page.getByRole('tooltip', { name: 'Repetir Infinito' })).toBeVisible()
    await page.getByRole('button', { name: 'Instr.' }).hover()
    await expect(page.getByRole('tooltip', { name: 'Pista instrumental' })).toBeVisible()
    await expect(page.getByRole('tooltip')).toHaveCount(1)
  })
})

test.describe('hymn page address', () => {
  test('the id text 007 finds hymn 7 through the catalogue and asks for its own timing file', async ({ page, request }) => {
    const hymn = (await loadCatalogue(request)).hymns.find(h => h.id === 7)
    test.skip(!hymn, 'hymn 7 is not in this catalogue')
    await serveAudio(page, {}, toneMp3(12))
    const srtAsked = page.waitForRequest(r => new URL(r.url()).pathname.startsWith('/srt/'))
    await page.goto('/online/007')
    await expect(page.locator('article h1')).toHaveText(`Himno 7: ${hymn!.title}`)
    await expect(page).toHaveTitle(new RegExp(`^Himno 7: `))
    expect(new URL((await srtAsked).url()).pathname).toBe('/srt/007.srt')
    await playingPast(page, 0.2)
  })
})

test.describe('hymn player: renditions', () => {
  test('switching from Cantado to Instr. while playing continues at the same position', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    const server = await serveAudio(page, { cantado: toneMp3(20, 440), instrumental: toneMp3(20, 660) })
    await page.goto(`/online/${hymn.id}`)
    await playingPast(page, 0.2)
    await seekTo(page, 6)
    await page.getByRole('button', { name: 'Instr.' }).click()
    await expect(page.getByRole('button', { name: 'Instr.' })).toHaveAttribute('aria-pressed', 'true')
    await expect(page.getByRole('button', { name: 'Cantado' })).toHaveAttribute('aria-pressed', 'false')
    await expect.poll(async () => (await audioState(page)).src).toContain('/instrumental/')
    // Continues from 6 s, never from the start of the new track.
    await expect.poll(async () => {
      const s = await audioState(page)
      return s.src.includes('/instrumental/') && !s.paused && s.currentTime >= 6.2
    }, { timeout: 30_000 }).toBe(true)
    expect(server.renditionsRequested()).toContain('instrumental')
    expect(await page.evaluate(() => localStorage.getItem('orvela-modo'))).toBe('instrumental')
  })

  test('switching while paused keeps it paused at the position, limited to the new track', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    await serveAudio(page, { cantado: toneMp3(20, 440), instrumental: toneMp3(5, 660) })
    await page.goto(`/online/${hymn.id}`)
    await playingPast(page, 0.2)
    await page.getByRole('button', { name: 'Pausar' }).click()
    await seekTo(page, 4)
    await page.getByRole('button', { name: 'Instr.' }).click()
    await expect.poll(async () => (await audioState(page)).src).toContain('/instrumental/')
    await expect.poll(async () => (await audioState(page)).currentTime).toBeCloseTo(4, 1)
    // The new track's data is there: had it been going to play on, it would play by now.
    await page.waitForFunction(() => document.querySelector('audio')!.readyState >= HTMLMediaElement.HAVE_CURRENT_DATA)
    const s = await audioState(page)
    expect(s.paused).toBe(true)
    await expect(page.getByRole('button', { name: 'Reproducir' })).toBeVisible()

    // Back to the long track from beyond the short one's end: the short one limits the position.
    await seekTo(page, 4.9)
    await page.getByRole('button', { name: 'Cantado' }).click()
    await expect.poll(async () => (await audioState(page)).src).toContain('/cantado/')
    await expect.poll(async () => (await audioState(page)).currentTime).toBeCloseTo(4.9, 1)
  })

  test('without an a cappella track the sung one plays and the stored preference stays', async ({ page, request }) => {
    const catalogue = await loadCatalogue(request)
    const hymn = { ...pickHymn(catalogue), hasAcapella: false }
    await serveCatalogue(page, withHymn(catalogue, hymn))
    await page.addInitScript(() => localStorage.setItem('orvela-modo', 'acapella'))
    const server = await serveAudio(page, {}, toneMp3(12))
    await page.goto(`/online/${hymn.id}`)
    const group = page.getByRole('group', { name: 'Modo de reproducción' })
    // Once the catalogue record (without the track) has replaced the prerendered one.
    await expect(group.getByRole('button', { name: 'Acapella' })).toHaveCount(0, { timeout: 30_000 })
    await expect(group.getByRole('button', { name: 'Cantado' })).toHaveAttribute('aria-pressed', 'true')
    await expect(group.getByRole('button')).toHaveCount(2)
    await playingPast(page, 0.2)
    expect((await audioState(page)).src).toContain('/cantado/')
    expect(await page.evaluate(() => localStorage.getItem('orvela-modo'))).toBe('acapella')
    expect(server.renditionsRequested().at(-1)).toBe('cantado')
  })
})

test.describe('hymn player: failures', () => {
  test('a track that cannot load shows the error, and each retry asks again with retry=N', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    const server = await serveAudio(page, { cantado: null })
    await page.goto(`/online/${hymn.id}`)
    await expect(page.getByText('No se pudo cargar el audio')).toBeVisible()
    await expect(page.getByRole('button', { name: 'Reproducir' })).toBeVisible()
    expect(server.requests.every(u => !u.includes('retry='))).toBe(true)

    await page.getByRole('button', { name: 'Reintentar' }).click()
    await expect.poll(() => server.requests.some(u => u.endsWith('?retry=1'))).toBe(true)
    await expect(page.getByText('No se pudo cargar el audio')).toBeVisible()

    await page.getByRole('button', { name: 'Reintentar' }).click()
    await expect.poll(() => server.requests.some(u => u.endsWith('?retry=2'))).toBe(true)
    await expect(page.getByText('No se pudo cargar el audio')).toBeVisible()
  })
})

test.describe('hymn player: end of the track', () => {
  test('with the loop on the track restarts at 0 and the page stays', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    await page.addInitScript(() => {
      const w = window as unknown as { restarts: number }
      w.restarts = 0
      let last = 0
      document.addEventListener('timeupdate', (e) => {
        const t = (e.target as HTMLMediaElement).currentTime
        if (t < last - 1) w.restarts++
        last = t
      }, true)
    })
    await serveAudio(page, {}, toneMp3(6))
    await page.goto('/')
    await page.goto(`/online/${hymn.id}`)
    const loop = page.getByRole('button', { name: 'Repetir Infinito' })
    await loop.click()
    await expect(loop).toHaveAttribute('aria-pressed', 'true')
    // A second restart: without the loop the page would have gone back one second after the first end.
    await expect.poll(() => page.evaluate(() => (window as unknown as { restarts: number }).restarts), { timeout: 60_000 }).toBeGreaterThan(1)
    expect(new URL(page.url()).pathname).toBe(`/online/${hymn.id}`)
    expect((await audioState(page)).paused).toBe(false)
  })

  test('without the loop the page goes back one second after the end', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    // Times kept in the tab's session storage, which outlives the hymn page.
    await page.addInitScript(() => {
      document.addEventListener('ended', () => sessionStorage.setItem('endedAt', String(Date.now())), true)
      window.addEventListener('pageshow', () => sessionStorage.setItem(`shownAt:${location.pathname}`, String(Date.now())))
    })
    await serveAudio(page, {}, toneMp3(2))
    await page.goto('/')
    await page.goto(`/online/${hymn.id}`)
    await page.waitForURL(url => url.pathname === '/', { timeout: 60_000 })
    await expect.poll(() => page.evaluate(() => Number(sessionStorage.getItem('shownAt:/'))
      - Number(sessionStorage.getItem('endedAt')))).toBeGreaterThan(0)
    const gap = await page.evaluate(() => Number(sessionStorage.getItem('shownAt:/')) - Number(sessionStorage.getItem('endedAt')))
    // Still on the hymn for the first second after the end.
    expect(gap).toBeGreaterThanOrEqual(950)
  })
})
