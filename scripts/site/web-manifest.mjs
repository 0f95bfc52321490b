// The web app's manifest: written into the build by the PWA module, and what the offline-app test
// expects the built site to serve.
/** @satisfies {Exclude<import('@vite-pwa/nuxt').ModuleOptions['manifest'], false | undefined>} */
export const WEB_MANIFEST = {
  // A stable identity: the install stays the same app if start_url ever changes.
  id: '/',
  name: 'Orvela Zorvana PC',
  short_name: 'Orvela',
  description: 'Orvela Zorvana Online: 613 himnos con letra y audio, disponible sin internet.',
  start_url: '/',
  scope: '/',
  display: 'standalone',
  background_color: '#070a12',
  theme_color: '#070a12',
  lang: 'es',
  icons: [
    { src: '/icon-192.png', sizes: '192x192', type: 'image/png' },
    { src: '/icon-512.png', sizes: '512x512', type: 'image/png' },
    { src: '/apple-touch-icon.png', sizes: '180x180', type: 'image/png' },
    { src: '/icon-maskable-512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
  screenshots: [
    { src: '/site/app-list.png', sizes: '1280x720', type: 'image/png', form_factor: 'wide', label: 'Lista de himnos con el buscador' },
    { src: '/site/app-hymn.png', sizes: '1280x720', type: 'image/png', form_factor: 'wide', label: 'Un himno mientras se canta, con la palabra actual iluminada' },
  ],
}
