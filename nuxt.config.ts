// Static build that serves both as the desktop UI (embedded in the host) and as the web site.
import { readFileSync } from 'node:fs'
import { audioCachePlugin } from './scripts/site/audio-cache-plugin.mjs'
import { pageFallbackPlugin } from './scripts/site/page-cache-plugin.mjs'
import { WEB_MANIFEST } from './scripts/site/web-manifest.mjs'

// Every hymn page is prerendered, with its record as page data.
function hymnRoutes(): string[] {
  const catalogue = JSON.parse(readFileSync('public/data/himnos.json', 'utf8')) as { hymns: { id: number }[] }
  return catalogue.hymns.map(h => `/online/${h.id}`)
}
// The one version of the program, the web app and the package.
const packageVersion = (JSON.parse(readFileSync('package.json', 'utf8')) as { version: string }).version
const siteUrl = 'https://orvela.example'
const audioBase = 'https://audio.orvela.example'
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')
const year = 365 * 24 * 60 * 60
// The pages of the app shell, precached on the first visit; hymn pages are cached as visited.
const shellPages = ['online', 'docs', 'docs/instalacion', 'contacto', 'terminos', 'sincronizar', 'proyeccion', 'orden-del-culto', 'biblia']
// One cache entry per track: 613 hymns × 3 renditions.
const audioCache = (cacheName: string) => ({
  cacheName,
  expiration: { maxEntries: 1839, maxAgeSeconds: year },
  cacheableResponse: { statuses: [0, 200] },
  plugins: [audioCachePlugin],
})

export default defineNuxtConfig({
  modules: ['@nuxt/ui', '@vite-pwa/nuxt', '@nuxt/eslint'],
  devtools: { enabled: false },
  app: {
    head: {
      htmlAttrs: { lang: 'es' },
      titleTemplate: '%s | Orvela Zorvana PC',
    },
  },
  css: [
    '@fontsource-variable/outfit/index.css',
    '@fontsource-variable/atkinson-hyperlegible-next/index.css',
    '~/assets/css/main.css',
    '~/assets/css/lyrics.css',
  ],
  // Stored under this local-storage key; a first visit renders dark.
  colorMode: { preference: 'dark', fallback: 'dark', storageKey: 'orvela-color-mode' },
  // Only the kit components in use bring their styles into the one stylesheet.
  ui: { fonts: false, theme: { colors: ['primary', 'success', 'warning', 'error'] }, experimental: { componentDetection: true } },
  runtimeConfig: {
    public: {
      audioBase,
      releasesBase: 'https://releases.orvela.example/latest',
      localAudioBase: '/orvela',
      version: packageVersion,
      siteUrl,
      contactEmail: 'contacto@orvela.example',
      denomination: 'Iglesia Zorvana del Séptimo Día',
    },
  },
  // Separate build folders let several builds of the same tree run side by side (tests, benches).
  buildDir: process.env.ORVELA_BUILD_DIR || '.nuxt',
  routeRules: {
    // The hymn pages and the sync tool fill the window: no site frame around them.
    '/online': { appLayout: false },
    '/online/**': { appLayout: false },
    '/sincronizar': { appLayout: false },
    '/proyeccion': { appLayout: false },
    // The network companion's pages: a phone's remote, the stage display, the broadcast overlay.
    '/remoto': { appLayout: false },
    '/escenario': { appLayout: false },
    '/superposicion': { appLayout: false },
    '/biblia': { appLayout: false },
  },
  // A page's own data is inside its HTML on a first load, not a second request that the page's
  // script must wait for (the desktop's web view cannot reuse a preload of it); client-side
  // navigation still fetches each page's _payload.json.
  experimental: { payloadExtraction: 'client' },
  compatibilityDate: '2026-01-01',
  nitro: {
    output: { dir: process.env.ORVELA_OUTPUT_DIR || '.output' },
    prerender: {
      crawlLinks: false,
      routes: ['/', '/data/indice.json', '/docs', '/docs/instalacion', '/contacto', '/terminos', '/online', '/sincronizar', '/proyeccion', '/remoto', '/escenario', '/superposicion', '/orden-del-culto', '/biblia', '/200.html', '/404.html', ...hymnRoutes()],
    },
  },
  telemetry: false,
  // The house style: no semicolons, single quotes, trailing commas, `else` on its own line.
  eslint: { config: { stylistic: true } },
  icon: {
    mode: 'svg',
    serverBundle: { collections: ['lucide'] },
    clientBundle: { scan: true },
    provider: 'none',
    fallbackToApi: false,
  },
  pwa: {
    registerType: 'autoUpdate',
    injectRegister: false,
    filename: 'sw.js',
    manifestFilename: 'manifest.webmanifest',
    // Registration, the install offer and the reload on update live in app/plugins/install-prompt.client.ts.
    client: { installPrompt: false, registerPlugin: false },
    manifest: WEB_MANIFEST,
    workbox: {
      skipWaiting: true,
      clientsClaim: true,
      cleanupOutdatedCaches: true,
      // The first visit stores the app shell and the catalogue (with the list's index) only, about
      // 3 MB; hymn pages, their data, timing files and pictures are kept as they are visited.
      globPatterns: ['**/*.{js,css,woff2,webmanifest}', '*.{html,png,svg,ico}', '_payload.json', 'data/himnos.json', 'data/indice.json',
        ...shellPages.flatMap(page => [`${page}/index.html`, `${page}/_payload.json`])],
      // 200.html and 404.html make the install fail; the screenshots are only read by the install dialog.
      globIgnores: ['200.html', '404.html', '219.png', '281.png', '312.png', '331.png', 'online/*/_payload.json'],
      // Navigations go through the pages cache below, which falls back to the shell by itself.
      navigateFallback: null,
      maximumFileSizeToCacheInBytes: 8 * 1024 * 1024,
      // Nuxt asks for page data with a build id in "_b".
      ignoreURLParametersMatching: [/^utm_/, /^fbclid$/, /^_b$/],
      runtimeCaching: [
        // A page is read from the network while there is one, so a new build shows at once.
        { urlPattern: ({ request, sameOrigin }) => sameOrigin && request.mode === 'navigate', handler: 'NetworkFirst', options: { cacheName: 'orvela-pages', networkTimeoutSeconds: 4, expiration: { maxEntries: 700 }, plugins: [pageFallbackPlugin] } },
        { urlPattern: ({ url, sameOrigin }) => sameOrigin && /\/_payload\.json$/.test(url.pathname), handler: 'StaleWhileRevalidate', options: { cacheName: 'orvela-pages-data', expiration: { maxEntries: 700 } } },
        { urlPattern: ({ url, sameOrigin }) => sameOrigin && /^\/srt\/\d+\.srt$/.test(url.pathname), handler: 'StaleWhileRevalidate', options: { cacheName: 'orvela-timings', expiration: { maxEntries: 700 } } },
        { urlPattern: ({ url, sameOrigin }) => sameOrigin && /^\/(site|og)\//.test(url.pathname), handler: 'CacheFirst', options: { cacheName: 'orvela-pictures', expiration: { maxEntries: 100, maxAgeSeconds: year } } },
        // The Bible text (about 1.2 MB) is fetched when a passage is first opened, then kept for offline use.
        { urlPattern: ({ url, sameOrigin }) => sameOrigin && /^\/biblia\/[^/]+\.json\.gz$/.test(url.pathname), handler: 'CacheFirst', options: { cacheName: 'orvela-bible', expiration: { maxEntries: 4, maxAgeSeconds: year }, cacheableResponse: { statuses: [200] } } },
        { urlPattern: new RegExp(`^${escapeRegExp(new URL(audioBase).origin)}/`), handler: 'CacheFirst', options: audioCache('orvela-audio') },
        { urlPattern: /^[a-z]+:\/\/[^/]+\/orvela\//, handler: 'CacheFirst', options: audioCache('orvela-audio-local') },
      ],
    },
  },
})
