import { describe, expect, it } from 'vitest'
import { parseSongFile, SONG_FILE_LIMIT } from '../../../app/utils/songImport'
import type { SongDraft } from '../../../app/utils/song'

const utf8 = (text: string) => new TextEncoder().encode(text)

function utf16(text: string, bigEndian: boolean): Uint8Array {
  const out = new Uint8Array(2 + text.length * 2)
  out.set(bigEndian ? [0xFE, 0xFF] : [0xFF, 0xFE])
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i)
    out[2 + i * 2] = bigEndian ? code >> 8 : code & 0xFF
    out[3 + i * 2] = bigEndian ? code & 0xFF : code >> 8
  }
  return out
}

/** Windows-1252 bytes of a text made of Latin-1 characters. */
function cp1252(text: string): Uint8Array {
  return Uint8Array.from([...text].map(c => c.charCodeAt(0)))
}

function songOf(name: string, bytes: Uint8Array): SongDraft {
  const result = parseSongFile(name, bytes)
  if ('error' in result) throw new Error(result.error)
  expect(result.songs).toHaveLength(1)
  return result.songs[0]!
}

const OPENLYRICS = `<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.8" createdIn="OpenLP 2.4">
  <properties>
    <titles><title>Cuán grande es Él</title><title lang="en">How Great Thou Art</title></titles>
    <authors><author>Carl Boberg</author><author type="translation" lang="es">Arturo Hotton</author></authors>
    <copyright>Dominio público</copyright>
    <ccliNo>14181</ccliNo>
    <verseOrder>v1 c v2 c</verseOrder>
  </properties>
  <lyrics>
    <verse name="v1">
      <lines>Señor, mi Dios,<br/>al contemplar los cielos</lines>
    </verse>
    <verse name="c">
      <lines><comment>fuerte</comment>Mi corazón<chord name="G"/> entona<br />la canción</lines>
    </verse>
    <verse name="v2"><lines>Al recorrer<br/>los montes y los valles</lines></verse>
  </lyrics>
</song>`

const OPENLYRICS_09 = `<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.9">
  <properties><titles><title>Alabaré</title></titles></properties>
  <lyrics>
    <verse name="c" lang="es"><lines><chord root="D" structure="dom7">Ala</chord>baré, ala<chord root="A"/>baré</lines></verse>
    <verse name="c" lang="en"><lines>I will praise</lines></verse>
    <verse name="v1" lang="es"><lines>Juan vio el número<br/>de los redimidos</lines><lines>y todos alababan</lines></verse>
  </lyrics>
</song>`

const CHORDPRO = `# exported by a chord program
{title: Cristo vive}
{artist: Anónimo}
{copyright: CCLI 123}
[G]Cristo vive, [D]ya no está
en la [C]tumba

{soc}
[G]Aleluya, a[C]leluya
{eoc}
{comment: Estrofa 2}
El [G]sepulcro
quedó vacío
{chorus}
{start_of_tab}
e|---3---|
{end_of_tab}
`

const PLAIN = `Santo, santo, santo

Santo, santo, santo
Señor omnipotente

Coro:
Gloria a Dios
en las alturas

ESTROFA 3
Los santos te adoran

coro
Gloria a Dios
en las alturas
`

describe('parseSongFile: formats', () => {
  it('reads OpenLyrics 0.8: titles, authors, copyright, parts, order, line breaks; chords and comments dropped', () => {
    expect(songOf('cuan grande.xml', utf8(OPENLYRICS))).toEqual({
      title: 'Cuán grande es Él',
      author: 'Carl Boberg, Arturo Hotton',
      copyright: 'Dominio público · CCLI 14181',
      parts: [
        { name: 'v1', lines: ['Señor, mi Dios,', 'al contemplar los cielos'] },
        { name: 'c', lines: ['Mi corazón entona', 'la canción'] },
        { name: 'v2', lines: ['Al recorrer', 'los montes y los valles'] },
      ],
      order: ['v1', 'c', 'v2', 'c'],
    })
  })

  it('reads OpenLyrics 0.9: chords around text keep the text, one language only, several <lines>', () => {
    const song = songOf('alabare.XML', utf8(OPENLYRICS_09))
    expect(song.parts).toEqual([
      { name: 'c', lines: ['Alabaré, alabaré'] },
      { name: 'v1', lines: ['Juan vio el número', 'de los redimidos', 'y todos alababan'] },
    ])
    expect(song.order).toEqual([])
  })

  it('reads ChordPro: directives, chorus section and its repeat, a comment label; chords and tabs dropped', () => {
    expect(songOf('cristo.cho', utf8(CHORDPRO))).toEqual({
      title: 'Cristo vive',
      author: 'Anónimo',
      copyright: 'CCLI 123',
      parts: [
        { name: 'v1', lines: ['Cristo vive, ya no está', 'en la tumba'] },
        { name: 'c', lines: ['Aleluya, aleluya'] },
        { name: 'v2', lines: ['El sepulcro', 'quedó vacío'] },
      ],
      order: ['v1', 'c', 'v2', 'c'],
    })
  })

  it.each(['x.chopro', 'x.chordpro', 'x.pro', 'x.crd'])('reads %s as ChordPro', (name) => {
    expect(songOf(name, utf8('{t:Uno}\n[A]dos')).title).toBe('Uno')
  })

  it('takes the file name as title of a ChordPro file without one', () => {
    expect(songOf('carpeta/Mi canto.cho', utf8('[C]La letra')).title).toBe('Mi canto')
  })

  it('reads plain text: the first line is the title, parts and labels as in the editor', () => {
    expect(songOf('santo.txt', utf8(PLAIN))).toEqual({
      title: 'Santo, santo, santo',
      author: '',
      copyright: '',
      parts: [
        { name: 'v1', lines: ['Santo, santo, santo', 'Señor omnipotente'] },
        { name: 'c', lines: ['Gloria a Dios', 'en las alturas'] },
        { name: 'v3', lines: ['Los santos te adoran'] },
      ],
      order: ['v1', 'c', 'v3', 'c'],
    })
  })
})

describe('parseSongFile: encodings', () => {
  const text = 'Canción\r\n\r\nAñoro tu presencia, Señor'
  it.each([
    ['UTF-8', utf8(text)],
    ['UTF-8 with a byte-order mark', Uint8Array.from([0xEF, 0xBB, 0xBF, ...utf8(text)])],
    ['UTF-16 LE with a byte-order mark', utf16(text, false)],
    ['UTF-16 BE with a byte-order mark', utf16(text, true)],
    ['Windows-1252', cp1252(text)],
  ])('%s', (_name, bytes) => {
    const song = songOf('cancion.txt', bytes)
    expect(song.title).toBe('Canción')
    expect(song.parts[0]!.lines).toEqual(['Añoro tu presencia, Señor'])
  })

  it('reads Windows-1252 quotes and dashes (bytes 0x80-0x9F)', () => {
    const bytes = Uint8Array.from([...cp1252('T\n\nDijo '), 0x93, ...cp1252('sí'), 0x94, 0x20, 0x96, 0x20, 0x80])
    expect(songOf('t.txt', bytes).parts[0]!.lines).toEqual(['Dijo “sí” – €'])
  })
})

describe('parseSongFile: what it refuses', () => {
  const xxe = `<?xml version="1.0"?>
<!DOCTYPE song [<!ENTITY secret SYSTEM "file:///etc/passwd">]>
<song xmlns="http://openlyrics.info/namespace/2009/song"><properties><titles><title>&secret;</title></titles></properties></song>`
  const billion = `<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;">]><song>&lol2;</song>`
  const png = Uint8Array.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52])
  const noise = Uint8Array.from({ length: 600 }, (_, i) => (i * 37 + 11) % 32 || 1)

  it.each([
    ['an external entity', 'a.xml', utf8(xxe), '«a.xml»: trae una declaración DOCTYPE; por seguridad no se lee.'],
    ['an entity expansion', 'a.xml', utf8(billion), '«a.xml»: trae una declaración DOCTYPE; por seguridad no se lee.'],
    ['malformed XML', 'roto.xml', utf8('<song>\n<properties>\n</song>'), '«roto.xml»: el XML está mal formado (línea 3).'],
    ['an undeclared entity', 'e.xml', utf8('<song><properties><titles><title>&nbsp;</title></titles></properties></song>'), '«e.xml»: el XML está mal formado (línea 1).'],
    ['XML that is not a song', 'otro.xml', utf8('<?xml version="1.0"?><html><body/></html>'), '«otro.xml»: no es un canto OpenLyrics (falta el elemento <song>).'],
    ['an OpenLyrics song with an empty title', 't.xml', utf8('<song><properties><titles><title> </title></titles></properties><lyrics><verse name="v1"><lines>a</lines></verse></lyrics></song>'), '«t.xml»: el canto no tiene título.'],
    ['an OpenLyrics song without verses', 'v.xml', utf8('<song><properties><titles><title>T</title></titles></properties></song>'), '«v.xml»: el canto no tiene letra.'],
    ['a ChordPro song with an empty title', 'c.cho', utf8('{title: }\nletra'), '«c.cho»: el canto no tiene título.'],
    ['a ChordPro file of chords only', 'c.cho', utf8('{t: T}\n[G] [C] [D]'), '«c.cho»: el canto no tiene letra.'],
    ['an empty text file', 'vacio.txt', utf8(' \r\n\r\n'), '«vacio.txt»: está vacío.'],
    ['a title without lyrics', 'solo.txt', utf8('Solo el título\n'), '«solo.txt»: el canto no tiene letra.'],
    ['a PNG named .txt', 'foto.txt', png, '«foto.txt»: no es un archivo de texto.'],
    ['control-character noise', 'ruido.cho', noise, '«ruido.cho»: no es un archivo de texto.'],
    ['an unknown extension', 'c:\\x\\letra.docx', utf8('hola'), '«letra.docx»: no es un archivo de cantos (OpenLyrics .xml, ChordPro .cho/.chopro/.chordpro/.pro/.crd o texto .txt).'],
    ['a 50 MB file', 'grande.txt', new Uint8Array(50 * 1024 * 1024), '«grande.txt»: es demasiado grande para ser un canto (50 MB; como máximo 2 MB).'],
  ])('%s', (_name, file, bytes, error) => {
    expect(parseSongFile(file, bytes)).toEqual({ error })
  })

  it('reads a file of exactly the limit', () => {
    const bytes = new Uint8Array(SONG_FILE_LIMIT).fill(0x61)
    bytes.set(utf8('Título\n\n'))
    expect('songs' in parseSongFile('max.txt', bytes)).toBe(true)
  })
})
