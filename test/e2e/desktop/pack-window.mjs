// The window of the pack tests: an empty library, and beside it a folder of archives that starts
// with good.zip (a few small sung tracks).
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop } from './driver.mjs'
import { writeZip } from '../../../scripts/e2e/pack-fixtures.mjs'

/** A track entry of a few bytes, named as in a pack unless `name` is given. */
export const tinyTrack = (rendition, n, name = `orvela-audios/${rendition}/${String(n).padStart(3, '0')}.mp3`) =>
  ({ name, data: Buffer.from(`ID3 ${rendition} ${n}\n`) })

/** Opens the program; good.zip holds the sung tracks `numbers`. */
export async function openWithPacks(numbers) {
  const app = await Desktop.open()
  const packs = join(app.xdg.root, 'packs')
  mkdirSync(packs, { recursive: true })
  writeZip(join(packs, 'good.zip'), numbers.map(n => tinyTrack('cantado', n)))
  return { app, library: app.xdg.library, packs }
}
