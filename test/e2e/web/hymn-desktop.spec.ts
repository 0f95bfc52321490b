// The player inside the desktop host, with the host bridge stood in for by a page script:
// the local library is a few generated tracks, read through "read_hymn_audio".
import { expect as baseExpect, test, type Page } from '@playwright/test'
import { audioState, fulfilMp3, loadCatalogue, pickHymn, playingPast, serveAudio, toneMp3 } from './fixtures/hymnPage'

// Media start-up is slow on a loaded machine: waits are generous, never the reason to pass.
const expect = baseExpect.configure({ timeout: 20_000 })

test.describe.configure({ timeout: 120_000 })

// Where the stand-in bridge fetches the bytes of its "installed" tracks from.
const PACK = 'https://pack.invalid'

interface Call { command: string, args: Record<string, unknown> }

/** Installs a stand-in host bridge whose library holds `installed` tracks. */
async function fakeHost(page: Page, installed: number, corrupt: string[] = []) {
  await page.route(`${PACK}/**`, async (route) => {
    const rendition = new URL(route.request().url()).pathname.split('/')[1]!
    if (corrupt.includes(rendition)) await route.fulfill({ status: 200, body: Buffer.alloc(4096, 0x2a) })
    else await fulfilMp3(route, toneMp3(12, 550))
  })
  await page.addInitScript(({ pack, installed }) => {
    const calls: { command: string, args: Record<string, unknown> }[] = []
    ;(window as unknown as { hostCalls: typeof calls }).hostCalls = calls
    ;(window as unknown as { __ORVELA_HOST__: unknown }).__ORVELA_HOST__ = {
      async invoke(command: string, args: Record<string, unknown> = {}) {
        calls.push({ command, args })
        if (command === 'get_audio_status') {
          return { ready: installed > 0, cantadoCount: installed, instrumentalCount: 0, acapellaCount: 0,
            totalCount: installed, installedBytes: 0, targetDir: '/tmp/orvela', foundDownloadZip: null }
        }
        throw new Error(`orden desconocida: ${command}`)
      },
      // Tracks are read in parts, as the host answers them.
      async readPart(command: string, args: Record<string, unknown>, first: number, last: number) {
        calls.push({ command, args })
        if (command !== 'read_hymn_audio') throw new Error(`orden desconocida: ${command}`)
        const r = await fetch(`${pack}/${String(args.hymnType)}/${encodeURIComponent(String(args.filename))}`, { headers: { Range: `bytes=${first}-${last}` } })
        const bytes = new Uint8Array(await r.arrayBuffer())
        return { bytes, size: Number(/\/(\d+)$/.exec(r.headers.get('Content-Range') ?? '')?.[1] ?? bytes.length) }
      },
      async listen() { return () => {} },
      async open() { return null },
    }
  }, { pack: PACK, installed })
}

const hostCalls = (page: Page) => page.evaluate(() => (window as unknown as { hostCalls: Call[] }).hostCalls)

test.describe('hymn player inside the desktop host', () => {
  test('plays the local track and asks nothing of the remote server', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    await fakeHost(page, 3)
    const server = await serveAudio(page, {}, toneMp3(12))
    await page.goto(`/online/${hymn.id}`)
    await playingPast(page, 0.3, 'blob:')
    const calls = await hostCalls(page)
    expect(calls.findIndex(c => c.command === 'get_audio_status'))
      .toBeLessThan(calls.findIndex(c => c.command === 'read_hymn_audio'))
    expect(calls.filter(c => c.command === 'read_hymn_audio')).toEqual([
      { command: 'read_hymn_audio', args: { hymnType: 'cantado', filename: hymn.mp3Filename } },
    ])
    expect(server.requests).toEqual([])
  })

  test('a local track that cannot be decoded falls back to the remote one for that rendition only', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    await fakeHost(page, 3, ['cantado'])
    const server = await serveAudio(page, {}, toneMp3(12))
    const warnings: string[] = []
    page.on('console', (m) => { if (m.type() === 'warning') warnings.push(m.text()) })
    await page.goto(`/online/${hymn.id}`)
    await expect.poll(() => server.renditionsRequested(), { timeout: 30_000 }).toContain('cantado')
    await expect.poll(async () => (await audioState(page)).src).toContain('https://audio.orvela.example/cantado/')
    expect(warnings.some(w => w.includes('[PlayHymn] Pista local (cantado) no disponible; activando stream online...'))).toBe(true)
    await expect(page.getByText('No se pudo cargar el audio')).toHaveCount(0)

    // The instrumental rendition still comes from the library.
    await page.getByRole('button', { name: 'Instr.' }).click()
    await expect.poll(async () => (await audioState(page)).src, { timeout: 30_000 }).toMatch(/^blob:/)
    const reads = (await hostCalls(page)).filter(c => c.command === 'read_hymn_audio').map(c => c.args.hymnType)
    expect(reads).toEqual(['cantado', 'instrumental'])
    expect(server.renditionsRequested()).not.toContain('instrumental')
  })

  test('without an installed pack the host is never asked for tracks and the remote track plays', async ({ page, request }) => {
    const hymn = pickHymn(await loadCatalogue(request))
    await fakeHost(page, 0)
    const server = await serveAudio(page, {}, toneMp3(12))
    await page.goto(`/online/${hymn.id}`)
    await playingPast(page, 0.3)
    // Status asked for (by the start-up hook and by the player), never a track.
    const commands = (await hostCalls(page)).map(c => c.command)
    expect(commands).toContain('get_audio_status')
    expect(commands.filter(c => c === 'read_hymn_audio')).toEqual([])
    expect(server.renditionsRequested()).toEqual(expect.arrayContaining(['cantado']))
    await expect(page.getByText('No se pudo cargar el audio')).toHaveCount(0)
  })
})

test.describe('reading ahead from the hymn list', () => {
  test('a typed number reads its hymn\'s track before Enter, Enter plays it without reading again, and a changed number drops the first', async ({ page, request }) => {
    const catalogue = await loadCatalogue(request)
    const [first, second] = [12, 125].map(n => catalogue.hymns.find(h => h.number === n)!)
    await fakeHost(page, 3)
    const server = await serveAudio(page, {}, toneMp3(12))
    await page.goto('/online')
    await expect(page.getByTestId('result-count')).toHaveText('Encontramos 613 himnos')
    const reads = async () => (await hostCalls(page)).filter(c => c.command === 'read_hymn_audio').map(c => c.args.filename)
    const revoked = await page.evaluateHandle(() => {
      const list: string[] = []
      const revoke = URL.revokeObjectURL.bind(URL)
      URL.revokeObjectURL = (url: string) => {
        list.push(url)
        revoke(url)
      }
      return list
    })

    await page.keyboard.type('12')
    await expect.poll(reads).toEqual([first!.mp3Filename])
    await page.keyboard.type('5')
    await expect.poll(reads).toEqual([first!.mp3Filename, second!.mp3Filename])
    await expect.poll(() => revoked.evaluate(list => list.length)).toBe(1)

    await page.keyboard.press('Enter')
    await expect(page).toHaveURL(new RegExp(`/online/${second!.id}$`))
    await playingPast(page, 0.3, 'blob:')
    expect(await reads()).toEqual([first!.mp3Filename, second!.mp3Filename])
    expect(server.requests).toEqual([])
  })

  test('a planned hymn is read ahead in the plan\'s rendition, and Enter plays that one without reading again', async ({ page, request }) => {
    const hymn = (await loadCatalogue(request)).hymns.find(h => h.number === 219)!
    await fakeHost(page, 3)
    const server = await serveAudio(page, {}, toneMp3(12))
    await page.goto('/online')
    const entry = { id: hymn.id, number: hymn.number, title: hymn.title, rendition: 'instrumental', skip: [], repeatRefrain: false }
    await page.evaluate(plan => localStorage.setItem('orvela-culto-v1', JSON.stringify({ format: 'orvela-culto', version: 1, entries: [plan] })), entry)
    await page.reload()
    await expect(page.getByTestId('result-count')).toHaveText('Encontramos 613 himnos')
    const reads = async () => (await hostCalls(page)).filter(c => c.command === 'read_hymn_audio').map(c => c.args)

    await page.keyboard.type('219')
    await expect.poll(reads).toEqual([{ hymnType: 'instrumental', filename: hymn.mp3Filename }])
    await page.keyboard.press('Enter')
    await expect(page).toHaveURL(new RegExp(`/online/${hymn.id}$`))
    await playingPast(page, 0.3, 'blob:')
    await expect(page.getByRole('button', { name: 'Instr.', exact: true })).toHaveAttribute('aria-pressed', 'true')
    expect(await reads()).toEqual([{ hymnType: 'instrumental', filename: hymn.mp3Filename }])
    expect(server.requests).toEqual([])
  })
})
