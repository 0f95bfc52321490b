// Writes sitemap.xml and robots.txt beside the prerendered pages. The sitemap lists exactly the
// pages the build produced and that do not ask to stay out of search results.
import { writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { defineNuxtModule } from '@nuxt/kit'
import { SITEMAP_FILE, isIndexable, pageRoute, robotsTxt, sitemapXml } from '../scripts/site/sitemap.mjs'

export default defineNuxtModule({
  meta: { name: 'site-index' },
  setup(_options, nuxt) {
    nuxt.hook('nitro:init', (nitro) => {
      // Only a static generation writes the site's files; a plain build has no pages to list.
      if (!nitro.options.static) return
      const routes: string[] = []
      nitro.hooks.hook('prerender:generate', (route) => {
        const path = route.fileName ? pageRoute(route.fileName) : null
        if (path && !route.error && route.contents && isIndexable(route.contents)) routes.push(path)
      })
      nitro.hooks.hook('prerender:done', async () => {
        // The same address the pages use in their canonical links, including a build-time override.
        const siteUrl = process.env.NUXT_PUBLIC_SITE_URL || String(nuxt.options.runtimeConfig.public.siteUrl ?? '')
        const dir = nitro.options.output.publicDir
        await writeFile(join(dir, SITEMAP_FILE), sitemapXml(siteUrl, routes))
        await writeFile(join(dir, 'robots.txt'), robotsTxt(siteUrl))
      })
    })
  },
})
