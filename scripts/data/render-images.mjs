#!/usr/bin/env node
// Share images (1200×630) for every hymn: public/og/hymnos/N.png, and public/N.png for the
// hymns whose pages point at the site root. Skips the work when nothing they show changed.
// Usage: node scripts/data/render-images.mjs [--force]
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { createHash } from 'node:crypto'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { cpus } from 'node:os'
import { Worker, isMainThread, workerData } from 'node:worker_threads'
import { Resvg } from '@resvg/resvg-js'

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..')
export const ROOT_IMAGE_HYMNS = [219, 281, 312, 331]
const TEMPLATE_VERSION = 2
const PRIMARY = '#00d5bd'
const BACKGROUND = '#070a12'

const escapeXml = text => text.replace(/[&<>"']/g, c => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\'': '&apos;' }[c]))

// Greedy wrap on an estimated glyph width; Outfit averages about half an em per letter.
export function wrapTitle(title, fontSize, maxWidth) {
  const perLine = Math.floor(maxWidth / (fontSize * 0.53))
  const lines = []
  let line = ''
  for (const word of title.split(' ')) {
    if (line && (line + ' ' + word).length > perLine) {
      lines.push(line)
      line = word
    }
    else line = line ? `${line} ${word}` : word
  }
  if (line) lines.push(line)
  return lines
}

export function shareImageSvg(hymn) {
  const size = hymn.title.length > 26 ? 64 : 76
  const lines = wrapTitle(hymn.title, size, 1000)
  const titleTop = 400 - ((lines.length - 1) * size * 1.12) / 2
  const titleLines = lines.map((l, i) =>
    `<text x="100" y="${Math.round(titleTop + i * size * 1.12)}" font-family="Outfit" font-weight="700" font-size="${size}" fill="#f4f7fb">${escapeXml(l)}</text>`).join('')
  const reference = hymn.bibleReference
    ? `<text x="1100" y="560" text-anchor="end" font-family="Outfit" font-size="30" fill="#94a3b8">${escapeXml(hymn.bibleReference)}</text>`
    : ''
  return `<svg xmlns="http://www.w3.org/2000/svg" width="1200" height="630" viewBox="0 0 1200 630">
<rect width="1200" height="630" fill="${BACKGROUND}"/>
<circle cx="1080" cy="90" r="260" fill="${PRIMARY}" fill-opacity="0.08"/>
<circle cx="1080" cy="90" r="170" fill="${PRIMARY}" fill-opacity="0.08"/>
<rect y="622" width="1200" height="8" fill="${PRIMARY}"/>
<rect x="100" y="92" width="8" height="150" rx="4" fill="${PRIMARY}"/>
<text x="132" y="128" font-family="Outfit" font-weight="400" font-size="32" letter-spacing="6" fill="${PRIMARY}">HIMNO</text>
<text x="126" y="240" font-family="Outfit" font-weight="700" font-size="124" fill="${PRIMARY}">${hymn.number}</text>
${titleLines}
<text x="100" y="560" font-family="Outfit" font-weight="400" font-size="30" fill="#cbd5e1">Orvela Zorvana · Himnario</text>
${reference}
</svg>`
}

export function fontFiles() {
  return [join(root, 'build/fonts/outfit-400.ttf'), join(root, 'build/fonts/outfit-700.ttf')]
}

export function renderPng(svg, fonts = fontFiles()) {
  const resvg = new Resvg(svg, { fitTo: { mode: 'original' }, font: { fontFiles: fonts, loadSystemFonts: false, defaultFontFamily: 'Outfit' } })
  return resvg.render().asPng()
}

export async function renderShareImages({ force = false, publicDir = join(root, 'public') } = {}) {
  const { hymns } = JSON.parse(readFileSync(join(publicDir, 'data/himnos.json'), 'utf8'))
  const fonts = fontFiles()
  const shown = JSON.stringify([TEMPLATE_VERSION, hymns.map(h => [h.number, h.title, h.bibleReference ?? ''])])
  const hash = createHash('sha1').update(shown)
  for (const f of fonts) hash.update(readFileSync(f))
  const stamp = hash.digest('hex')
  const stampFile = join(publicDir, 'og/.stamp')
  const outputs = hymns.flatMap(h => [join(publicDir, 'og/hymnos', `${h.number}.png`), ...(ROOT_IMAGE_HYMNS.includes(h.number) ? [join(publicDir, `${h.number}.png`)] : [])])
  if (!force && existsSync(stampFile) && readFileSync(stampFile, 'utf8') === stamp && outputs.every(f => existsSync(f))) {
    return { rendered: 0 }
  }
  mkdirSync(join(publicDir, 'og/hymnos'), { recursive: true })
  // Rendering is CPU-bound: share it out over worker threads.
  const jobs = Math.max(1, Math.min(cpus().length, 8))
  const chunks = Array.from({ length: jobs }, (_, k) => hymns.filter((_, i) => i % jobs === k))
  await Promise.all(chunks.map(chunk => new Promise((res, rej) => {
    const worker = new Worker(new URL(import.meta.url), { workerData: { hymns: chunk, publicDir, fonts } })
    worker.on('error', rej)
    worker.on('exit', code => (code === 0 ? res() : rej(new Error(`image worker stopped (${code})`))))
  })))
  writeFileSync(stampFile, stamp)
  return { rendered: hymns.length }
}

function writeImages(hymns, publicDir, fonts) {
  for (const hymn of hymns) {
    const png = renderPng(shareImageSvg(hymn), fonts)
    writeFileSync(join(publicDir, 'og/hymnos', `${hymn.number}.png`), png)
    if (ROOT_IMAGE_HYMNS.includes(hymn.number)) writeFileSync(join(publicDir, `${hymn.number}.png`), png)
  }
}

if (!isMainThread && workerData?.hymns) writeImages(workerData.hymns, workerData.publicDir, workerData.fonts)
else if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const started = Date.now()
  const { rendered } = await renderShareImages({ force: process.argv.includes('--force') })
  console.log(rendered ? `Share images: ${rendered} in ${((Date.now() - started) / 1000).toFixed(1)} s` : 'Share images up to date')
}
