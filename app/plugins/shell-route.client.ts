// A prerendered page can be served for another address: the service worker answers unknown
// navigations with "/", the desktop scheme falls back to the root page. The app hydrates as the
// page that was rendered, then moves to the page the address names (or the not-found view).
const trailingSlash = /\/+$/

export function samePath(a: string, b: string) {
  const clean = (p: string) => {
    try { p = decodeURI(p) }
    catch { /* keep as written */ }
    return p.replace(trailingSlash, '') || '/'
  }
  return clean(a) === clean(b)
}

export default defineNuxtPlugin({
  name: 'shell-route',
  enforce: 'pre',
  setup(nuxtApp) {
    const rendered = nuxtApp.payload.path
    // Read now: the router puts the rendered page's address in the bar once the app is created.
    const { pathname, search, hash } = window.location
    if (!rendered || samePath(pathname, rendered.split('?')[0] ?? '/')) return
    nuxtApp.hooks.hookOnce('app:suspense:resolve', () => {
      navigateTo(pathname + search + hash, { replace: true })
    })
  },
})
