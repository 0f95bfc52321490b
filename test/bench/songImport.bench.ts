// Reading an import of 1,000 ChordPro songs from one ZIP, as "Importar cantos" does in the page
// before the library keeps them (the host's transaction is timed in host/bench/songs_bench).
// Reference, timed in the same run: unzipping the same archive with nothing read from it.
import { strToU8, unzipSync, zipSync } from 'fflate'
import { afterAll, bench, describe } from 'vitest'
import { readImport } from '../../app/utils/songArchive'
import { recordRow, Samples } from './record'

const SONGS = 1000

function chordPro(i: number): string {
  const verse = (n: number) => Array.from({ length: 4 }, (_, l) => `[G]Línea ${l} de la es[D]trofa ${n} del canto ${i}, ala[C]bad al Señor`).join('\n')
  return `{title: Canto ${i}}\n{artist: Autor ${i % 37}}\n\n${verse(1)}\n\n{soc}\n[C]Aleluya, aleluya, [G]gloria a Dios\n[D]Aleluya, aleluya\n{eoc}\n\n${verse(2)}\n\n{chorus}\n\n${verse(3)}\n`
}

const archive = zipSync(Object.fromEntries(Array.from({ length: SONGS }, (_, i) => [`cantos/${i}.cho`, strToU8(chordPro(i))])))
const imported = new Samples(`read 1,000 ChordPro songs from one ZIP (${Math.round(archive.length / 1024)} KB)`)
const unzipped = new Samples('unzip the same archive, nothing read')

afterAll(() => {
  if (imported.list.length) console.log(imported.summary())
  if (unzipped.list.length) console.log(unzipped.summary())
  recordRow('Own songs (page, Node)', imported, unzipped)
})

describe('import of 1,000 ChordPro songs', () => {
  bench(imported.name, imported.timed(() => {
    const reading = readImport([{ name: 'cantos.zip', bytes: archive }], { audioBytes: true })
    if (reading.songs.length !== SONGS) throw new Error(`read ${reading.songs.length} songs`)
  }), { iterations: 15, time: 0 })
  bench(unzipped.name, unzipped.timed(() => {
    unzipSync(archive)
  }), { iterations: 15, time: 0 })
})
