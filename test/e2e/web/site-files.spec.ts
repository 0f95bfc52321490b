// The built site as crawlers, link previews and software centres read it: files only, no browser.
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import { join, relative, sep } from 'node:path'
import { expect, test } from '@playwright/test'

const WEB_ROOT = process.env.ORVELA_WEB_ROOT ?? '.output/public'

function htmlFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) return entry.name === '_nuxt' ? [] : htmlFiles(path)
    return entry.name.endsWith('.html') ? [path] : []
  })
}

const read = (file: string) => readFileSync(join(WEB_ROOT, file), 'utf8')
const pages = htmlFiles(WEB_ROOT).map(file => ({ file: relative(WEB_ROOT, file).split(sep).join('/'), html: readFileSync(file, 'utf8') }))
// Pages a visitor reaches by address; 200.html and 404.html are only fallbacks of the static host.
const addressed = pages.filter(p => p.file.endsWith('index.html'))
  .map(p => ({ ...p, route: p.file === 'index.html' ? '/' : `/${p.file.slice(0, -'/index.html'.length)}` }))

function headTags(html: string, tag: 'meta' | 'link') {
  const head = html.slice(0, html.indexOf('</head>'))
  return (head.match(new RegExp(`<${tag}\\b[^>]*>`, 'g')) ?? []).map((text) => {
    const attrs: Record<string, string> = {}
    for (const [, name, value] of text.matchAll(/([\w:-]+)="([^"]*)"/g)) attrs[name!] = value!
    return attrs
  })
}
const metaValues = (html: string, key: string) =>
  headTags(html, 'meta').filter(m => m.property === key || m.name === key).map(m => m.content)
const canonicalOf = (html: string) => headTags(html, 'link').filter(l => l.rel === 'canonical').map(l => l.href)
const noindex = (html: string) => metaValues(html, 'robots').some(v => /noindex/.test(v ?? ''))

// The site's base address as the landing page names itself.
const base = canonicalOf(read('index.html'))[0]!.replace(/\/$/, '')

test.describe('sitemap and robots', () => {
  const sitemap = read('sitemap.xml')
  const listed = [...sitemap.matchAll(/<loc>([^<]+)<\/loc>/g)].map(m => m[1]!)

  test('the sitemap lists every indexable page once, with absolute addresses on the site', () => {
    const expected = addressed.filter(p => !noindex(p.html)).map(p => p.route === '/' ? `${base}/` : base + p.route)
    expect([...listed].sort()).toEqual([...expected].sort())
    expect(new Set(listed).size).toBe(listed.length)
  })

  test('every hymn of the catalogue is in the sitemap', () => {
    const { hymns } = JSON.parse(read('data/himnos.json')) as { hymns: { id: number }[] }
    expect(hymns.length).toBe(613)
    const missing = hymns.filter(h => !listed.includes(`${base}/online/${h.id}`)).map(h => h.id)
    expect(missing).toEqual([])
  })

  test('the sitemap is valid for crawlers and readable for people', () => {
    expect(sitemap).toMatch(/^<\?xml version="1.0" encoding="UTF-8"\?>\n<\?xml-stylesheet type="text\/xsl" href="\/sitemap.xsl"\?>/)
    expect(sitemap).toContain('<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">')
    expect(read('sitemap.xsl')).toContain('xsl:stylesheet')
  })

  test('robots.txt allows crawling and names the sitemap by its full address', () => {
    const robots = read('robots.txt')
    expect(robots).toMatch(/^User-agent: \*$/m)
    expect(robots).not.toMatch(/^Disallow: \/\s*$/m)
    expect(robots).toMatch(new RegExp(`^Sitemap: ${base.replace(/[.]/g, '\\.')}/sitemap\\.xml$`, 'm'))
  })
})

test.describe('head of every prerendered page', () => {
  test('exactly one og:image: a picture of the build, with its true size, type and a description', () => {
    const wrong = addressed.flatMap(({ route, html }) => {
      const images = metaValues(html, 'og:image')
      if (images.length !== 1) return [`${route}: ${images.length} og:image`]
      const file = images[0]!.startsWith(`${base}/`) ? images[0]!.slice(base.length + 1) : null
      if (!file) return [`${route}: ${images[0]} is not on the site`]
      let png: Buffer
      try { png = readFileSync(join(WEB_ROOT, file)) }
      catch { return [`${route}: ${file} is not in the build`] }
      const declared = ['og:image:type', 'og:image:width', 'og:image:height'].map(key => metaValues(html, key).join(' '))
      const actual = ['image/png', String(png.readUInt32BE(16)), String(png.readUInt32BE(20))]
      const problems = []
      if (declared.join() !== actual.join()) problems.push(`${route}: declared ${declared.join(' ')}, picture is ${actual.join(' ')}`)
      if (!/\S{3}/.test(metaValues(html, 'og:image:alt').join(''))) problems.push(`${route}: no og:image:alt`)
      return problems
    })
    expect(wrong).toEqual([])
  })

  test('a canonical link to the page\'s own address, the same as og:url', () => {
    const wrong = addressed.flatMap(({ route, html }) => {
      const own = route === '/' ? `${base}/` : base + route
      const canonical = canonicalOf(html)
      const url = metaValues(html, 'og:url')
      return canonical.length === 1 && canonical[0] === own && url.length === 1 && url[0] === own
        ? []
        : [`${route}: canonical ${canonical.join(' ') || 'none'}, og:url ${url.join(' ') || 'none'}`]
    })
    expect(wrong).toEqual([])
  })

  test('a description, the site name and the locale', () => {
    const wrong = addressed.flatMap(({ route, html }) => {
      const missing = ['description', 'og:site_name', 'og:locale'].filter(key => metaValues(html, key).filter(Boolean).length !== 1)
      return missing.length ? [`${route}: ${missing.join(', ')}`] : []
    })
    expect(wrong).toEqual([])
  })
})

test('every address in the software-centre metainfo is a file of the built site', () => {
  const metainfo = readFileSync('host/packaging/org.orvela.Zorvana.metainfo.xml.in', 'utf8')
  const addresses = [...metainfo.matchAll(/>\s*(https?:\/\/[^<\s]+)\s*</g)].map(m => m[1]!)
  const screenshots = [...metainfo.matchAll(/<image>([^<]+)<\/image>/g)].map(m => m[1]!)
  expect(screenshots.length).toBeGreaterThan(0)
  const wrong = addresses.flatMap((address) => {
    if (!address.startsWith(base)) return [`${address} is not on the site`]
    const path = address.slice(base.length).replace(/^\/?/, '')
    const file = path === '' ? 'index.html' : path
    let bytes: Buffer
    try { bytes = readFileSync(join(WEB_ROOT, file)) }
    catch { return [`${address}: ${file} is not in the build`] }
    // Software centres show PNG screenshots; AppStream asks for at least 620 px of width.
    if (screenshots.includes(address) && (bytes.toString('latin1', 1, 4) !== 'PNG' || bytes.readUInt32BE(16) < 620))
      return [`${address} is not a PNG screenshot of usable size`]
    return []
  })
  expect(wrong).toEqual([])
})

test.describe('pictures and the web app manifest', () => {
  const pngSize = (bytes: Buffer) => `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`
  // WebP: VP8X gives the canvas (lossy animations), VP8 and VP8L the frame.
  const webpSize = (bytes: Buffer) => {
    const chunk = bytes.toString('latin1', 12, 16)
    if (chunk === 'VP8X') return `${bytes.readUIntLE(24, 3) + 1}x${bytes.readUIntLE(27, 3) + 1}`
    if (chunk === 'VP8 ') return `${bytes.readUInt16LE(26) & 0x3FFF}x${bytes.readUInt16LE(28) & 0x3FFF}`
    const bits = bytes.readUInt32LE(21)
    return `${(bits & 0x3FFF) + 1}x${((bits >> 14) & 0x3FFF) + 1}`
  }
  const sizeOf = (file: string) => {
    const bytes = readFileSync(join(WEB_ROOT, file))
    return bytes.toString('latin1', 1, 4) === 'PNG' ? pngSize(bytes) : webpSize(bytes)
  }
  const isFile = (file: string) => existsSync(join(WEB_ROOT, file))

  test('every picture a page names is in the build, with its size and a text alternative', () => {
    const wrong = addressed.flatMap(({ route, html }) => {
      const tags = [...html.matchAll(/<(img|source)\b[^>]*>/g)].map(m => m[0])
      return tags.flatMap((tag) => {
        const problems: string[] = []
        const addresses = [/\bsrc="([^"]+)"/.exec(tag)?.[1], ...(/\bsrcset="([^"]+)"/.exec(tag)?.[1] ?? '').split(',').map(s => s.trim().split(/\s+/)[0])]
          .filter((a): a is string => !!a && a.startsWith('/'))
        for (const address of addresses)
          if (!isFile(address.slice(1))) problems.push(`${route}: ${address} is not in the build`)
        if (tag.startsWith('<img') && !(/\bwidth="\d+"/.test(tag) && /\bheight="\d+"/.test(tag) && /\balt(=|\s|>)/.test(tag)))
          problems.push(`${route}: ${tag.slice(0, 80)} lacks width, height or alt`)
        return problems
      })
    })
    expect(wrong).toEqual([])
  })

  test('no page is prerendered with a number that is not one', () => {
    const wrong = addressed.filter(({ html }) => /NaN(%|px|\b)/.test(html.replace(/<script\b[\s\S]*?<\/script>/g, ''))).map(p => p.route)
    expect(wrong).toEqual([])
  })

  test('the manifest has an id, a maskable icon and screenshots, all true to their files', () => {
    const manifest = JSON.parse(read('manifest.webmanifest')) as {
      id?: string
      icons: { src: string, sizes: string, purpose?: string }[]
      screenshots?: { src: string, sizes: string, form_factor?: string, label?: string }[]
    }
    expect(manifest.id).toBe('/')
    expect(manifest.icons.some(icon => icon.purpose === 'maskable')).toBe(true)
    expect(manifest.screenshots?.length).toBeGreaterThan(0)
    const entries = [...manifest.icons, ...(manifest.screenshots ?? [])]
    const wrong = entries.flatMap(entry => isFile(entry.src.slice(1))
      ? (sizeOf(entry.src.slice(1)) === entry.sizes ? [] : [`${entry.src}: declared ${entry.sizes}, file is ${sizeOf(entry.src.slice(1))}`])
      : [`${entry.src} is not in the build`])
    expect(wrong).toEqual([])
    expect(manifest.screenshots!.every(s => s.form_factor && s.label)).toBe(true)
  })
})
