import { strToU8, zipSync } from 'fflate'
import { describe, expect, it } from 'vitest'
import { libraryExportEntries, readImport } from '../../../app/utils/songArchive'
import type { Song } from '../../../app/utils/song'

const MP3 = Uint8Array.from([0x49, 0x44, 0x33, 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB])
const zip = (files: Record<string, string | Uint8Array>) =>
  zipSync(Object.fromEntries(Object.entries(files).map(([k, v]) => [k, typeof v === 'string' ? strToU8(v) : v])))

function song(id: string, title: string, extra: Partial<Song> = {}): Song {
  return {
    id,
    title,
    author: 'Autora',
    copyright: 'CCLI 1',
    parts: [{ name: 'v1', lines: ['Dios es amor', 'y en amor vive'] }, { name: 'c', lines: ['Aleluya'] }],
    order: ['v1', 'c', 'c'],
    timings: null,
    recording: null,
    createdAt: '2024-01-01T00:00:00.000Z',
    updatedAt: '2024-01-02T00:00:00.000Z',
    ...extra,
  }
}

const cues = ['Dios', 'es', 'amor', 'y', 'en', 'amor', 'vive', 'Aleluya', 'Aleluya'].map((text, i) =>
  ({ id: i + 1, times: { start: 1 + i, end: 2 + i }, text }))

describe('readImport', () => {
  it('reads loose files and ZIP entries, each failing on its own', () => {
    const reading = readImport([
      { name: 'uno.txt', bytes: strToU8('Uno\n\nletra uno') },
      { name: 'roto.xml', bytes: strToU8('<song>') },
      { name: 'lote.zip', bytes: zip({ 'a/dos.cho': '{t: Dos}\nletra', 'a/mal.txt': new Uint8Array([0, 1, 2]), 'leeme.pdf': 'x', '__MACOSX/a/._dos.cho': 'x' }) },
    ], { audioBytes: true })
    expect(reading.songs.map(s => [s.draft.title, s.file])).toEqual([['Uno', '«uno.txt»'], ['Dos', '«lote.zip» › «a/dos.cho»']])
    expect(reading.failures).toEqual([
      '«roto.xml»: el XML está mal formado (línea 1).',
      '«lote.zip» › «mal.txt»: no es un archivo de texto.',
    ])
  })

  it('pairs a song with its recording and timings by name', () => {
    const srt = cues.map((c, i) => `${i + 1}\n00:00:0${c.times.start},000 --> 00:00:0${c.times.end},000\n${c.text}\n`).join('\n')
    const bytes = zip({ 'Dios es amor.txt': 'Dios es amor\n\nDios es amor\ny en amor vive\n\nCoro\nAleluya\n\nCoro\naleluya', 'dios es amor.srt': srt, 'Dios es amor.mp3': MP3 })
    const { songs, failures } = readImport([{ name: 'x.zip', path: '/media/usb/x.zip', bytes }], { audioBytes: false })
    expect(failures).toEqual([])
    expect(songs[0]!.recording).toEqual({ name: 'Dios es amor.mp3', type: 'audio/mpeg', path: '/media/usb/x.zip', entry: 'Dios es amor.mp3' })
    expect(songs[0]!.timings!.starts).toEqual([1, 8, 9])
  })

  it.each([
    ['a path that climbs out', { '../../etc/cron.d/x.txt': 'T\n\nl', 'ok.txt': 'T\n\nl' }, '«m.zip»: trae rutas fuera del archivo («../../etc/cron.d/x.txt»); no se importó nada de él.'],
    ['an absolute path', { '/etc/x.txt': 'T\n\nl' }, '«m.zip»: trae rutas fuera del archivo («/etc/x.txt»); no se importó nada de él.'],
    ['a drive letter', { 'C:/x.txt': 'T\n\nl' }, '«m.zip»: trae rutas fuera del archivo («C:/x.txt»); no se importó nada de él.'],
  ])('refuses a whole ZIP with %s', (_name, files, error) => {
    expect(readImport([{ name: 'm.zip', bytes: zip(files) }], { audioBytes: true })).toEqual({ songs: [], failures: [error] })
  })

  it('refuses a ZIP of 10,000 songs whole', () => {
    const files = Object.fromEntries(Array.from({ length: 10_000 }, (_, i) => [`${i}.txt`, `T${i}\n\nl`]))
    expect(readImport([{ name: 'mil.zip', bytes: zip(files) }], { audioBytes: true })).toEqual({
      songs: [],
      failures: ['«mil.zip»: trae 10000 cantos; se pueden importar como máximo 5000 de una vez.'],
    })
  })

  it.each([
    ['garbage named .zip', { name: 'x.zip', bytes: strToU8('no soy un zip') }, '«x.zip»: no es un archivo ZIP válido.'],
    ['a recording without its song', { name: 'solo.mp3', path: '/tmp/solo.mp3' }, '«solo.mp3»: no hay un canto con el mismo nombre al que unirlo.'],
  ])('names %s', (_name, source, error) => {
    expect(readImport([source], { audioBytes: false }).failures).toEqual([error])
  })
})

describe('export and import again', () => {
  it('gives back every song with its timings and recording', () => {
    const library = [
      song('a', 'Dios es amor', { timings: { cues, starts: [1, 8, 9] }, recording: { file: 'a.ogg', type: 'audio/ogg', name: 'ensayo.ogg', size: 3 } }),
      song('b', 'Dios es amor'),
      song('c', 'Título: con / raros?'),
    ]
    const entries = libraryExportEntries(library, 'Orvela Zorvana 2.1.0')
    expect(entries.map(e => e.name)).toEqual(['Dios es amor.xml', 'Dios es amor.srt', 'Dios es amor.ogg', 'Dios es amor (2).xml', 'Título- con - raros-.xml'])
    const files = Object.fromEntries(entries.map(e => [e.name, e.text ? strToU8(e.text) : Uint8Array.from([0x4F, 0x67, 0x67, 0x53])]))
    const { songs, failures } = readImport([{ name: 'cantos.zip', bytes: zipSync(files) }], { audioBytes: true })
    expect(failures).toEqual([])
    const pick = ({ title, author, copyright, parts, order }: Song) => ({ title, author, copyright, parts, order })
    expect(songs.map(s => s.draft)).toEqual(library.map(pick))
    expect(songs[0]!.timings).toEqual({ cues, starts: [1, 8, 9] })
    expect(songs[0]!.recording).toMatchObject({ name: 'Dios es amor.ogg', type: 'audio/ogg', entry: 'Dios es amor.ogg' })
    expect(songs[1]!.timings).toBeNull()
  })
})
