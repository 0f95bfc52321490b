// Static build that serves both as the desktop UI (embedded in the host) and as the web site.
import { readFileSync } from 'node:fs'

// Every hymn page is prerendered, with its record as page data.
function hymnRoutes(): string[] {
  const catalogue = JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: { id: number }[] }
  return catalogue.hymns.map(h => `/online/${h.id}`)
}
const siteUrl = 'https://orvela.example'

export default defineNuxtConfig({
  compatibilityDate: '2026-01-01',
  modules: ['@nuxt/ui'],
  css: [
    '@fontsource-variable/outfit/index.css',
    '@fontsource-variable/atkinson-hyperlegible-next/index.css',
    '~/assets/css/main.css',
    '~/assets/css/lyrics.css',
  ],
  telemetry: false,
  // Separate build folders let several builds of the same tree run side by side (tests, benches).
  buildDir: process.env.ORVELA_BUILD_DIR || '.nuxt',
  devtools: { enabled: false },
  ui: { fonts: false },
  icon: {
    mode: 'svg',
    serverBundle: { collections: ['lucide'] },
    clientBundle: { scan: true },
    provider: 'none',
    fallbackToApi: false,
  },
  app: {
    head: {
      htmlAttrs: { lang: 'es' },
      titleTemplate: '%s | Orvela Zorvana PC',
    },
  },
  runtimeConfig: {
    public: {
      audioBase: 'https://audio.orvela.example',
      releasesBase: 'https://releases.orvela.example/latest',
      localAudioBase: '/orvela',
      version: '2.1.0',
      siteUrl,
      contactEmail: 'contacto@orvela.example',
      denomination: 'Iglesia Zorvana del Séptimo Día',
    },
  },
  nitro: {
    output: { dir: process.env.ORVELA_OUTPUT_DIR || '.output' },
    prerender: {
      crawlLinks: false,
      routes: ['/', '/online', '/200.html', '/404.html', ...hymnRoutes()],
    },
  },
})
