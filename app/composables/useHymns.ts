// The hymn catalogue: loaded once per page load in the browser (never while prerendering) and
// shared under "himnos-data". Pages that draw from their own records (the list's index, a hymn
// page's payload) take it later or not at all; hymn audio is useHymnAudio's.
import { computed, onMounted } from 'vue'
import type { NuxtApp } from '#app'
import { useAsyncData } from '#imports'
import { emptyCatalogue, parseOwnJson, type Hymn, type HymnCatalogue } from '~/utils/catalogue'

const CATALOGUE_KEY = 'himnos-data'
const CATALOGUE_URL = '/data/himnos.json'
const RETRY_STATUSES = [408, 409, 425, 429, 500, 502, 503, 504]

// Module-level so that every caller registers the same handler and options.
const fetchCatalogue = () =>
  $fetch<HymnCatalogue>(CATALOGUE_URL, {
    parseResponse: parseOwnJson,
    retry: 1,
    retryDelay: 0,
    retryStatusCodes: RETRY_STATUSES,
  })

// A catalogue already fetched in this page load is reused by later mounts.
const reuseLoadedCatalogue = (key: string, nuxtApp: NuxtApp, ctx: { cause: string }) =>
  ctx.cause === 'initial' ? nuxtApp.payload.data[key] as HymnCatalogue | undefined : undefined

/** After the page has loaded and the browser is idle: a page that can draw itself first. */
function whenIdle(run: () => void) {
  const idle = () => ('requestIdleCallback' in window ? window.requestIdleCallback(run, { timeout: 2000 }) : setTimeout(run, 200))
  if (document.readyState === 'complete') idle()
  else window.addEventListener('load', idle, { once: true })
}

/**
 * `deferred`: fetch the catalogue only once the page has loaded and the browser is idle, for a
 * page that can show itself from its own data and only refines it from the catalogue.
 */
export function useHymns(options: { deferred?: boolean } = {}) {
  const { data, pending, error, execute } = useAsyncData<HymnCatalogue>(CATALOGUE_KEY, fetchCatalogue, {
    server: false,
    default: emptyCatalogue,
    dedupe: 'defer',
    getCachedData: reuseLoadedCatalogue,
    immediate: !options.deferred,
  })
  if (options.deferred) {
    onMounted(() => whenIdle(() => {
      if (!data.value?.hymns?.length) void execute()
    }))
  }

  const hymns = computed<Hymn[]>(() => {
    const list = data.value?.hymns
    return Array.isArray(list) ? list : []
  })

  /** The catalogue now, for a page that deferred it and needs a whole record at once. */
  async function loadNow(): Promise<void> {
    if (!data.value?.hymns?.length) await execute()
  }

  function getHymnById(id: string | number): Hymn | undefined {
    const wanted = Number(id)
    if (Number.isNaN(wanted)) return undefined
    return hymns.value.find(h => h.id === wanted)
  }

  return {
    hymns,
    pending,
    error,
    getHymnById,
    loadNow,
  }
}
