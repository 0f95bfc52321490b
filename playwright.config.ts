import { defineConfig } from '@playwright/test'

// Runs against the generated site served on loopback, in Debian's Chromium (no browser download).
const port = Number(process.env.ORVELA_WEB_PORT ?? 4173)

export default defineConfig({
  testDir: 'test/e2e/web',
  timeout: 60_000,
  fullyParallel: true,
  workers: process.env.CI ? 2 : 4,
  reporter: [['list']],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    viewport: { width: 1280, height: 720 },
    // Requests the service worker makes itself pass by the tests' routes; the worker only runs in
    // the offline tests (pwa.spec.ts), which open a context that allows it.
    serviceWorkers: 'block',
    launchOptions: {
      executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        '--autoplay-policy=no-user-gesture-required'],
    },
  },
  webServer: {
    command: `node scripts/serve-static.mjs ${process.env.ORVELA_WEB_ROOT ?? '.output/public'} ${port}`,
    url: `http://127.0.0.1:${port}/`,
    reuseExistingServer: !process.env.CI,
  },
})
