#!/usr/bin/env node
// Product icons from scripts/data/icon.svg: the window icon (32 px), web app icons
// (192, 512 px), the maskable web app icon (512 px), the touch icon (180 px) and the SVG itself.
// Outputs are committed.
import { copyFileSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Resvg } from '@resvg/resvg-js'

const here = dirname(fileURLToPath(import.meta.url))
const publicDir = resolve(here, '../../public')
const svg = readFileSync(join(here, 'icon.svg'), 'utf8')
const sizes = { 'icon-32.png': 32, 'apple-touch-icon.png': 180, 'icon-192.png': 192, 'icon-512.png': 512 }
for (const [name, size] of Object.entries(sizes)) {
  const png = new Resvg(svg, { fitTo: { mode: 'width', value: size } }).render().asPng()
  writeFileSync(join(publicDir, name), png)
}

// Maskable: the tile's colour fills the square and the artwork shrinks into the safe zone (the
// centred circle of 40 % radius), so no launcher's mask cuts it. The artwork's farthest corner is
// 264 px from the centre; 0.74 brings it to 195 px, inside the 204.8 px circle.
const tile = /<rect width="512" height="512" rx="112" fill="(#[0-9a-f]{6})"\/>/.exec(svg)
if (!tile) throw new Error('icon.svg: the background tile is not where the maskable icon expects it')
const artwork = svg.slice(svg.indexOf(tile[0]) + tile[0].length, svg.lastIndexOf('</svg>'))
const maskable = `<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">
  <rect width="512" height="512" fill="${tile[1]}"/>
  <g transform="translate(256 256) scale(0.74) translate(-256 -256)">${artwork}</g>
</svg>`
writeFileSync(join(publicDir, 'icon-maskable-512.png'), new Resvg(maskable).render().asPng())
copyFileSync(join(here, 'icon.svg'), join(publicDir, 'icon.svg'))
console.log(`Icons: ${Object.keys(sizes).join(', ')}, icon-maskable-512.png, icon.svg`)
