#!/usr/bin/env node
// Product icons from scripts/data/icon.svg: the window icon (32 px), web app icons
// (192, 512 px), the touch icon (180 px) and the SVG itself. Outputs are committed.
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
copyFileSync(join(here, 'icon.svg'), join(publicDir, 'icon.svg'))
console.log(`Icons: ${Object.keys(sizes).join(', ')}, icon.svg`)
