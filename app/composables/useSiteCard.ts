// Address and link-preview card of a site page: the canonical link, og:url and the site's share
// picture with its size and description. Hymn pages build their own (one picture per hymn).
import { computed, toValue, type MaybeRefOrGetter } from 'vue'

const CARD_PATH = '/site/og-landing.png'
const CARD_ALT = 'Página principal de Orvela Zorvana: 613 himnos con letra y audio, también sin internet'

function siteBase(siteUrl: unknown): string {
  return String(siteUrl ?? '').replace(/\/+$/, '')
}

/** The public address of a route: the site address, then the path without a trailing slash ("/" stays). */
function pageAddress(siteUrl: unknown, path: string): string {
  const clean = path.replace(/\/+$/, '')
  return `${siteBase(siteUrl)}${clean || '/'}`
}

export function useSiteCard(path: MaybeRefOrGetter<string>) {
  const siteUrl = useRuntimeConfig().public.siteUrl
  const address = computed(() => pageAddress(siteUrl, toValue(path)))
  const image = `${siteBase(siteUrl)}${CARD_PATH}`
  useHead({ link: [{ rel: 'canonical', href: address }] })
  useSeoMeta({
    ogUrl: address,
    ogImage: image,
    ogImageType: 'image/png',
    ogImageWidth: 1200,
    ogImageHeight: 630,
    ogImageAlt: CARD_ALT,
    twitterImage: image,
    twitterImageAlt: CARD_ALT,
  })
  return { address }
}
