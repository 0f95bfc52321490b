// ChordPro song files: directives in braces, chords in brackets inside the lyrics. Only what is
// sung is kept: chords, tabs, grids and comments are dropped; a comment that is a part's label
// ("{c: Coro}") names the part after it. Pure.
import { SongFileError, namePartsInOrder, readLabelLine, splitWrittenParts } from './song'
import type { LabelLine, SongDraft, WrittenPart } from './song'
import { textLines } from './songText'

const DIRECTIVE = /^\{\s*([a-z_]+(?:-[a-z]+)?)\s*(?::\s*([^}]*?)|\s+([^}]*?))?\s*\}$/i
const CHORD = /\[[^\]]*\]/g

const SECTION_LABELS: Record<string, LabelLine> = {
  chorus: { kind: 'c', number: null },
  verse: { kind: 'v', number: null },
  bridge: { kind: 'b', number: null },
}
const SHORT_STARTS: Record<string, string> = { soc: 'chorus', sov: 'verse', sob: 'bridge', sot: 'tab', sog: 'grid' }
const SHORT_ENDS: Record<string, string> = { eoc: 'chorus', eov: 'verse', eob: 'bridge', eot: 'tab', eog: 'grid' }
const TITLE = new Set(['title', 't'])
const AUTHORS = new Set(['artist', 'composer', 'lyricist', 'author'])
const COPYRIGHT = new Set(['copyright', 'ccli', 'ccli_license', 'license'])
const COMMENTS = new Set(['comment', 'c', 'comment_italic', 'ci', 'comment_box', 'cb', 'highlight'])

class ChordProReader {
  title: string | null = null
  readonly authors: string[] = []
  copyright = ''
  readonly written: WrittenPart[] = []
  private block: string[] = []
  private label: LabelLine | null = null
  // The section being read ("chorus", "verse", "bridge", or one whose text is not sung).
  private section: string | null = null

  line(raw: string) {
    const line = raw.trim()
    if (line.startsWith('#')) return
    const directive = DIRECTIVE.exec(line)
    if (directive) return this.directive(directive[1]!.toLowerCase(), (directive[2] ?? directive[3] ?? '').trim())
    if (this.section && !SECTION_LABELS[this.section]) return
    if (line === '') {
      // Blank lines inside a section keep it one part.
      if (!this.section) this.flush()
      return
    }
    const sung = line.replace(CHORD, '').replace(/\s+/g, ' ').trim()
    // A line of chords only is played, not sung.
    if (sung) this.block.push(sung)
  }

  finish() {
    this.flush()
  }

  private directive(name: string, value: string) {
    if (TITLE.has(name)) this.title ??= value
    else if (AUTHORS.has(name) && value && !this.authors.includes(value)) this.authors.push(value)
    else if (COPYRIGHT.has(name) && value) this.copyright = this.copyright ? `${this.copyright} · ${value}` : value
    else if (name === 'meta') this.meta(value)
    else if (COMMENTS.has(name)) this.comment(value)
    else if (name === 'chorus') this.repeatChorus()
    else if (name.startsWith('start_of_') || SHORT_STARTS[name]) this.start(SHORT_STARTS[name] ?? name.slice(9), value)
    else if (name.startsWith('end_of_') || SHORT_ENDS[name]) this.end()
  }

  private meta(value: string) {
    const [key, ...rest] = value.split(/\s+/)
    if (key) this.directive(key.toLowerCase(), rest.join(' '))
  }

  private comment(value: string) {
    const label = readLabelLine(value)
    if (!label) return
    this.flush()
    this.label = label
  }

  private start(section: string, value: string) {
    this.flush()
    this.section = section
    this.label = readLabelLine(value) ?? SECTION_LABELS[section] ?? null
  }

  private end() {
    this.flush()
    this.section = null
  }

  private repeatChorus() {
    this.flush()
    const chorus = [...this.written].reverse().find(w => w.label?.kind === 'c')
    if (chorus) this.written.push({ label: chorus.label, lines: chorus.lines })
  }

  private flush() {
    if (this.block.length === 0) return
    const parts = splitWrittenParts(this.block)
    this.block = []
    const first = parts[0]
    if (first && !first.label && this.label) first.label = this.label
    this.label = null
    this.written.push(...parts)
  }
}

/** The song of a ChordPro file's text; `fallbackTitle` when it has no title directive. */
export function readChordPro(text: string, fallbackTitle: string): SongDraft {
  const reader = new ChordProReader()
  for (const line of textLines(text)) reader.line(line)
  reader.finish()
  const title = reader.title ?? fallbackTitle
  if (!title.trim()) throw new SongFileError('el canto no tiene título')
  const { parts, order } = namePartsInOrder(reader.written)
  if (parts.length === 0) throw new SongFileError('el canto no tiene letra')
  return { title: title.trim(), author: reader.authors.join(', '), copyright: reader.copyright, parts, order }
}
