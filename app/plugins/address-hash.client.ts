// The address's "#…" as the browser opened it, read before the router puts the rendered page's
// address in the bar: the broadcast overlay's token travels there.
export default defineNuxtPlugin({
  name: 'address-hash',
  enforce: 'pre',
  setup() {
    const hash = window.location.hash
    return { provide: { openedHash: hash } }
  },
})
