// OpenLyrics song files (the open XML format that most worship programs read and write): the
// reader takes 0.7 to 0.9 files, the writer makes 0.9 files. A file with a document type
// declaration is refused before anything in it is read: entities are never resolved nor fetched.
import { SaxesParser } from 'saxes'
import type { SaxesTagPlain } from 'saxes'
import { PartNamer, SongFileError, readLabelLine } from './song'
import type { SongDraft, SongPart } from './song'

const NAMESPACE = 'http://openlyrics.info/namespace/2009/song'

function localName(tag: string): string {
  const colon = tag.indexOf(':')
  return colon < 0 ? tag : tag.slice(colon + 1)
}

interface RawVerse {
  name: string
  lang: string
  lines: string[]
}

class Reader {
  readonly titles: string[] = []
  readonly authors: string[] = []
  copyright = ''
  ccli = ''
  verseOrder = ''
  readonly verses: RawVerse[] = []
  sawSong = false
  sawTitle = false

  private readonly path: string[] = []
  private text = ''
  private verse: RawVerse | null = null
  // Depth of elements whose text is not sung: comments inside lines.
  private skipped = 0

  open(tag: SaxesTagPlain) {
    const name = localName(tag.name)
    const inLyrics = this.inside('lyrics')
    this.path.push(name)
    if (this.path.length === 1) {
      if (name !== 'song') throw new SongFileError('no es un canto OpenLyrics (falta el elemento <song>)')
      this.sawSong = true
    }
    if (name === 'verse' && inLyrics) {
      this.verse = { name: String(tag.attributes.name ?? '').trim().toLowerCase(), lang: String(tag.attributes.lang ?? ''), lines: [] }
    }
    else if (name === 'lines' && this.verse) this.text = ''
    else if (name === 'br' && this.verse) this.text += '\n'
    else if (name === 'comment' && this.verse) this.skipped++
    else if (['title', 'author', 'copyright', 'ccliNo', 'verseOrder'].includes(name)) this.text = ''
  }

  addText(text: string) {
    if (this.skipped === 0) this.text += text
  }

  close(tag: SaxesTagPlain) {
    const name = localName(tag.name)
    this.path.pop()
    const value = this.text.replace(/\s+/g, ' ').trim()
    if (name === 'title' && this.inside('titles')) {
      this.sawTitle = true
      if (value) this.titles.push(value)
    }
    else if (name === 'author' && this.inside('authors') && value) this.authors.push(value)
    else if (name === 'copyright' && this.inside('properties')) this.copyright = value
    else if (name === 'ccliNo' && this.inside('properties')) this.ccli = value
    else if (name === 'verseOrder' && this.inside('properties')) this.verseOrder = value
    else if (name === 'comment' && this.verse) this.skipped--
    else if ((name === 'lines' || name === 'line') && this.verse) {
      for (const line of this.text.split('\n')) {
        const clean = line.replace(/\s+/g, ' ').trim()
        if (clean) this.verse.lines.push(clean)
      }
      this.text = ''
    }
    else if (name === 'verse' && this.verse) {
      this.verses.push(this.verse)
      this.verse = null
    }
  }

  private inside(parent: string): boolean {
    return this.path.at(-1) === parent
  }
}

function parse(text: string): Reader {
  const reader = new Reader()
  const parser = new SaxesParser({ xmlns: false })
  parser.on('doctype', () => {
    throw new SongFileError('trae una declaración DOCTYPE; por seguridad no se lee')
  })
  parser.on('opentag', tag => reader.open(tag))
  parser.on('text', t => reader.addText(t))
  parser.on('cdata', t => reader.addText(t))
  parser.on('closetag', tag => reader.close(tag))
  parser.on('error', () => {
    throw new SongFileError(`el XML está mal formado (línea ${parser.line})`)
  })
  // A DOCTYPE is refused even where the parser would only see it after other errors.
  if (/<!DOCTYPE/i.test(text)) throw new SongFileError('trae una declaración DOCTYPE; por seguridad no se lee')
  parser.write(text).close()
  return reader
}

/** A file's part name as one of ours: "V1" → "v1", "chorus" → "c", "C1" stays "c1". */
function ourName(name: string, namer: PartNamer): string {
  if (/^[vcpbeio]\d*[a-z]?$/.test(name)) return namer.take(name)
  return namer.name(readLabelLine(name) ?? { kind: 'o', number: null })
}

/** The song of an OpenLyrics file's text. Throws SongFileError with the reason. */
export function readOpenLyrics(text: string): SongDraft {
  const reader = parse(text)
  if (!reader.sawSong) throw new SongFileError('no es un canto OpenLyrics (falta el elemento <song>)')
  const title = reader.titles[0] ?? ''
  if (!title) throw new SongFileError('el canto no tiene título')
  const lang = reader.verses.find(v => v.lines.length > 0)?.lang ?? ''
  const namer = new PartNamer()
  const names = new Map<string, string>()
  const parts: SongPart[] = []
  for (const verse of reader.verses) {
    // Translations of the same song come as further verses in another language.
    if (verse.lines.length === 0 || (verse.lang && lang && verse.lang !== lang)) continue
    const known = names.get(verse.name)
    const existing = known ? parts.find(p => p.name === known) : undefined
    if (existing) {
      existing.lines.push(...verse.lines)
      continue
    }
    const name = verse.name ? ourName(verse.name, namer) : namer.name(null)
    names.set(verse.name, name)
    parts.push({ name, lines: [...verse.lines] })
  }
  if (parts.length === 0) throw new SongFileError('el canto no tiene letra')
  const order = reader.verseOrder.toLowerCase().split(/\s+/).map(n => names.get(n)).filter((n): n is string => !!n)
  const copyright = [reader.copyright, reader.ccli ? `CCLI ${reader.ccli}` : ''].filter(Boolean).join(' · ')
  return { title, author: reader.authors.join(', '), copyright, parts, order }
}

function escapeXml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;')
}

/** An OpenLyrics 0.9 file of a song; `modifiedDate` is an ISO time. */
export function writeOpenLyrics(song: SongDraft, modifiedDate: string, createdIn: string): string {
  const out: string[] = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    `<song xmlns="${NAMESPACE}" version="0.9" createdIn="${escapeXml(createdIn)}" modifiedIn="${escapeXml(createdIn)}" modifiedDate="${escapeXml(modifiedDate)}">`,
    '  <properties>',
    `    <titles><title>${escapeXml(song.title)}</title></titles>`,
  ]
  if (song.author) out.push(`    <authors><author>${escapeXml(song.author)}</author></authors>`)
  if (song.copyright) out.push(`    <copyright>${escapeXml(song.copyright)}</copyright>`)
  if (song.order.length > 0) out.push(`    <verseOrder>${escapeXml(song.order.join(' '))}</verseOrder>`)
  out.push('  </properties>', '  <lyrics>')
  for (const part of song.parts) {
    out.push(`    <verse name="${escapeXml(part.name)}"><lines>${part.lines.map(escapeXml).join('<br/>')}</lines></verse>`)
  }
  out.push('  </lyrics>', '</song>', '')
  return out.join('\n')
}
