// The download addresses come from the `releasesBase` setting of the build.
// A second, private build with another setting is compared with the build under test; it costs
// one `nuxt generate` (a few minutes), which is the only honest way to show what a build bakes in.
import { spawnSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { expect, test } from '@playwright/test'

const WEB_ROOT = process.env.ORVELA_WEB_ROOT ?? '.output/public'
const DEFAULT_BASE = 'https://releases.orvela.example/latest'
const OTHER_BASE = 'https://descargas.example.net/orvela/v9'
const FILES = ['orvela-setup.exe', 'orvela.deb', 'orvela-audios.zip']

function downloadLinks(html: string) {
  return [...html.matchAll(/href="([^"]+)"[^>]*aria-label="Descargar ([^"]+)"/g)].map(m => [m[2], m[1]])
}

let otherRoot: string
let work: string

test.beforeAll(() => {
  test.setTimeout(20 * 60_000)
  work = mkdtempSync(join(tmpdir(), 'orvela-releases-'))
  const build = spawnSync('npx', ['nuxt', 'generate'], {
    env: {
      ...process.env,
      NUXT_PUBLIC_RELEASES_BASE: OTHER_BASE,
      ORVELA_BUILD_DIR: join(work, '.nuxt'),
      ORVELA_OUTPUT_DIR: join(work, '.output'),
      NUXT_TELEMETRY_DISABLED: '1',
    },
    encoding: 'utf8',
    maxBuffer: 64 * 1024 * 1024,
  })
  if (build.status !== 0) throw new Error(`second build failed:\n${build.stdout}\n${build.stderr}`)
  otherRoot = join(work, '.output', 'public')
})

test.afterAll(() => {
  if (work) rmSync(work, { recursive: true, force: true })
})

test('another release server changes all three download addresses of the installation guide', () => {
  const page = 'docs/instalacion/index.html'
  const builtDefault = readFileSync(join(WEB_ROOT, page), 'utf8')
  const builtOther = readFileSync(join(otherRoot, page), 'utf8')

  expect(downloadLinks(builtDefault)).toEqual(FILES.map(f => [f, `${DEFAULT_BASE}/${f}`]))
  expect(downloadLinks(builtOther)).toEqual(FILES.map(f => [f, `${OTHER_BASE}/${f}`]))
  // The page's settings, which the app reads when it starts in the browser, say the same.
  expect(builtOther).toContain(`releasesBase:"${OTHER_BASE}"`)
  expect(builtOther).not.toContain(DEFAULT_BASE)
})
