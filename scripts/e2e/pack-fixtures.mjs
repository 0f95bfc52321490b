// Small audio pack archives for tests: the real layout (rendition folders, the catalogue's
// file names) with a few bytes per track, written by a minimal ZIP writer (stored entries,
// UTF-8 names) so that 1,839 tracks take milliseconds and no temporary folder.
import { readFileSync, writeFileSync } from 'node:fs'
import { randomBytes } from 'node:crypto'
import { join, resolve } from 'node:path'
import { crc32 } from 'node:zlib'

const ROOT = resolve(import.meta.dirname, '../..')
export const RENDITIONS = ['cantado', 'instrumental', 'acapella']

/** Track file names of the catalogue, in hymn order (the zero-padded number when a record has none). */
export function catalogueTrackNames(catalogue = join(ROOT, 'public/data/himnos.json')) {
  const { hymns } = JSON.parse(readFileSync(catalogue, 'utf8'))
  return hymns.map(h => h.mp3Filename || `${String(h.number).padStart(3, '0')}.mp3`)
}

/**
 * Writes a stored (uncompressed) ZIP of `entries` ({name, data}) to `path`. An entry with
 * `utf8: false` goes without the UTF-8 flag, as older Windows tools write names.
 */
export function writeZip(path, entries) {
  const parts = []
  const central = []
  let offset = 0
  const put = (buf) => {
    parts.push(buf)
    offset += buf.length
  }
  for (const { name, data, utf8 = true } of entries) {
    const nameBytes = Buffer.from(name, 'utf8')
    const flags = utf8 ? 0x0800 : 0
    const crc = crc32(data)
    const at = offset
    const local = Buffer.alloc(30)
    local.writeUInt32LE(0x04034b50, 0)
    local.writeUInt16LE(20, 4) // version needed
    local.writeUInt16LE(flags, 6) // UTF-8 names
    local.writeUInt16LE(0, 8) // stored
    local.writeUInt32LE(crc, 14)
    local.writeUInt32LE(data.length, 18)
    local.writeUInt32LE(data.length, 22)
    local.writeUInt16LE(nameBytes.length, 26)
    put(local)
    put(nameBytes)
    put(data)
    const head = Buffer.alloc(46)
    head.writeUInt32LE(0x02014b50, 0)
    head.writeUInt16LE(0x031e, 4) // made by: Unix, 3.0
    head.writeUInt16LE(20, 6)
    head.writeUInt16LE(flags, 8)
    head.writeUInt32LE(crc, 16)
    head.writeUInt32LE(data.length, 20)
    head.writeUInt32LE(data.length, 24)
    head.writeUInt16LE(nameBytes.length, 28)
    head.writeUInt32LE((0o100644 << 16) >>> 0, 38)
    head.writeUInt32LE(at, 42)
    central.push(head, nameBytes)
  }
  const start = offset
  for (const buf of central) put(buf)
  const end = Buffer.alloc(22)
  end.writeUInt32LE(0x06054b50, 0)
  end.writeUInt16LE(entries.length, 8)
  end.writeUInt16LE(entries.length, 10)
  end.writeUInt32LE(offset - start, 12)
  end.writeUInt32LE(start, 16)
  put(end)
  writeFileSync(path, Buffer.concat(parts))
  return path
}

/**
 * An audio pack: every catalogue track of each rendition in `renditions`, under a top folder
 * as the published pack has it. `padding` bytes of noise go into the first track, to give a
 * download a size worth measuring in megabytes. `tag` goes into every track, to tell packs apart.
 */
export function writePack(path, { renditions = RENDITIONS, padding = 0, tag = 'pack' } = {}) {
  const names = catalogueTrackNames()
  const entries = []
  for (const rendition of renditions) {
    names.forEach((name, i) => {
      entries.push({ name: `orvela-audios/${rendition}/${name}`, data: Buffer.from(`ID3 ${tag} ${rendition} ${i + 1}\n`) })
    })
  }
  if (padding > 0) entries[0].data = Buffer.concat([entries[0].data, randomBytes(padding)])
  return writeZip(path, entries)
}
