import 'fake-indexeddb/auto'
import { describe, expect, it } from 'vitest'
import type { Song } from '../../../app/utils/song'
import { importSaves, titleIndex } from '../../../app/utils/songLibrary'
import type { ImportedSong } from '../../../app/utils/songArchive'
import { webSongStore } from '../../../app/utils/songWebStore'

let dbCount = 0
const freshStore = () => webSongStore(`cantos-test-${++dbCount}`, () => new Date('2024-06-03T10:00:00.000Z'))
const MP3 = Uint8Array.from([0x49, 0x44, 0x33, 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xFB, 1, 2, 3, 4])

function song(id: string, title: string): Omit<Song, 'updatedAt'> {
  return { id, title, author: '', copyright: '', parts: [{ name: 'v1', lines: ['letra'] }], order: [], timings: null, recording: null, createdAt: '2024-01-01T00:00:00.000Z' }
}

describe('webSongStore', () => {
  it('keeps songs and recordings, refuses what is not audio, and keeps the first creation time', async () => {
    const store = freshStore()
    const saved = await store.save([
      { song: song('a', 'Uno'), recording: { name: 'ensayo.mp3', type: 'audio/mpeg', bytes: MP3 } },
      { song: song('b', 'Dos'), recording: { name: 'carta.mp3', type: 'audio/mpeg', bytes: new TextEncoder().encode('%PDF-1.4') } },
    ])
    expect(saved.refused).toEqual([{ id: 'b', error: '«carta.mp3» no es una grabación que se pueda reproducir (MP3, OGG/Opus, M4A/AAC, FLAC o WAV).' }])
    const [a] = saved.songs
    expect(a).toMatchObject({ id: 'a', updatedAt: '2024-06-03T10:00:00.000Z', recording: { type: 'audio/mpeg', name: 'ensayo.mp3', size: MP3.length } })
    expect(new Uint8Array(await (await store.recording(a!)).arrayBuffer())).toEqual(MP3)
    await store.save([{ song: { ...a!, title: 'Uno bis', createdAt: '2030-01-01T00:00:00.000Z' } }])
    const listed = (await store.list()).songs
    expect(listed.map(s => [s.title, s.createdAt])).toEqual([['Uno bis', '2024-01-01T00:00:00.000Z']])
  })

  it('puts a deleted song back with its recording', async () => {
    const store = freshStore()
    const [a] = (await store.save([{ song: song('a', 'Uno'), recording: { name: 'e.mp3', type: '', bytes: MP3 } }])).songs
    await store.remove(['a'])
    expect((await store.list()).songs).toEqual([])
    const again = await store.save([{ song: a! }])
    expect(again.refused).toEqual([])
    expect((await store.recording(again.songs[0]!)).size).toBe(MP3.length)
  })
})

describe('importSaves', () => {
  const existing = { ...song('x', 'Cuán Grande'), updatedAt: '', recording: { file: 'x.mp3', type: 'audio/mpeg', name: 'x.mp3', size: 1 } }
  const imported = (title: string): ImportedSong => ({ draft: { title, author: 'Nuevo', copyright: '', parts: [{ name: 'v1', lines: ['otra'] }], order: [] }, file: '«a.xml»', timings: null, recording: null })
  let n = 0
  const newId = () => `n${++n}`

  it.each([
    ['replace', [{ id: 'x', author: 'Nuevo', recording: existing.recording, createdAt: existing.createdAt }]],
    ['keep-both', [{ id: 'n1', author: 'Nuevo', recording: null }]],
    ['skip', []],
  ] as const)('%s a title already there (accents and case aside)', (choice, expected) => {
    n = 0
    const saves = importSaves([imported('cuan grande')], titleIndex([existing]), () => choice, newId, '2024-06-03T00:00:00.000Z')
    expect(saves.map(s => s.song)).toMatchObject(expected)
  })

  it('adds a new title without asking', () => {
    const asked: string[] = []
    const saves = importSaves([imported('Otro')], titleIndex([existing]), (s) => {
      asked.push(s.draft.title)
      return 'skip'
    }, newId, '2024-06-03T00:00:00.000Z')
    expect(asked).toEqual([])
    expect(saves).toHaveLength(1)
  })
})
