// The files that tell crawlers what the site holds: sitemap.xml (with a style sheet so that a person
// opening it sees a readable list) and robots.txt pointing at it.

export const SITEMAP_FILE = 'sitemap.xml'
const SITEMAP_STYLE_FILE = 'sitemap.xsl'

const escapeXml = text => text.replace(/[&<>"']/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&apos;' }[c]))

/** The site's base address without a trailing slash. */
function siteBase(siteUrl) {
  return String(siteUrl ?? '').replace(/\/+$/, '')
}

/** A page asks to stay out of search results with a robots meta tag holding "noindex". */
export function isIndexable(html) {
  for (const tag of html.match(/<meta\b[^>]*>/gi) ?? []) {
    if (/\bname\s*=\s*["']?robots\b/i.test(tag) && /\bcontent\s*=\s*["'][^"']*\bnoindex\b/i.test(tag)) return false
  }
  return true
}

/** Route of a prerendered page ("/online/12"), or null when the file is not a page a visitor addresses. */
export function pageRoute(fileName) {
  const name = fileName.startsWith('/') ? fileName : `/${fileName}`
  if (name === '/index.html') return '/'
  const match = /^(\/.+)\/index\.html$/.exec(name)
  return match ? match[1] : null
}

// "/online/9" before "/online/10": numbers inside the path compare as numbers.
const byPath = (a, b) => a.localeCompare(b, 'en', { numeric: true })

export function sitemapXml(siteUrl, routes) {
  const base = siteBase(siteUrl)
  const entries = [...new Set(routes)].sort(byPath)
    .map(route => `  <url><loc>${escapeXml(base + (route === '/' ? '/' : route))}</loc></url>`)
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<?xml-stylesheet type="text/xsl" href="/${SITEMAP_STYLE_FILE}"?>`,
    '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">',
    ...entries,
    '</urlset>',
    '',
  ].join('\n')
}

export function robotsTxt(siteUrl) {
  return `User-agent: *\nAllow: /\n\nSitemap: ${siteBase(siteUrl)}/${SITEMAP_FILE}\n`
}
