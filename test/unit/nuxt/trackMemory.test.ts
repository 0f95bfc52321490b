// Which local tracks the desktop UI keeps in memory: a stand-in bridge answers "read_hymn_audio" and
// every object URL made and revoked is counted. Only the current rendition's track may be alive.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { useState } from '#imports'
import { readPart } from '~/utils/host'
import type { Rendition } from '~/utils/catalogue'
import type { AudioStatus } from '~/utils/audioPack'
import type { PagePlay } from '~/utils/pagePlay'
import { playAhead, useHymnAudio, warmUpPlayer } from '~/composables/useHymnAudio'
import { useTrackSource } from '~/composables/useTrackSource'
import { LOCAL_LOADS } from '~/utils/trackSource'
import { emptyElement, loadAddress, playerElement } from '~/utils/playerElement'
import { audioStatus } from '../support/audioStatus'
import { sampleHymn } from '../utils/hymnFixture'

vi.mock('~/utils/host', async (importOriginal) => {
  const original = await importOriginal<typeof import('~/utils/host')>()
  return { ...original, readPart: vi.fn() }
})

const readMock = vi.mocked(readPart)
let made: string[] = []
let revoked: string[] = []
const alive = () => made.filter(url => !revoked.includes(url))
const reads = () => readMock.mock.calls.filter(([command]) => command === 'read_hymn_audio').map(([, args]) => args)
const settle = () => new Promise(resolve => setTimeout(resolve, 0))

beforeEach(() => {
  window.__ORVELA_HOST__ = {} as NonNullable<Window['__ORVELA_HOST__']>
  useState<AudioStatus | null>('audio-pack-status').value = audioStatus(1839)
  made = []
  revoked = []
  let n = 0
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => {
    const url = `blob:test/${++n}`
    made.push(url)
    return url
  })
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => { revoked.push(url) })
  // Loading an address into a test DOM element does nothing.
  vi.spyOn(HTMLMediaElement.prototype, 'load').mockImplementation(() => {})
  vi.spyOn(HTMLMediaElement.prototype, 'pause').mockImplementation(() => {})
  vi.spyOn(HTMLMediaElement.prototype, 'play').mockResolvedValue()
  readMock.mockReset()
  readMock.mockImplementation(async (command) => {
    if (command === 'read_hymn_audio') return { bytes: Uint8Array.from([0x49, 0x44, 0x33]), size: 3 }
    throw new Error(`orden desconocida: ${command}`)
  })
})
afterEach(async () => {
  // Whatever a test left read ahead is dropped, and the element let go as a closing hymn page does.
  useHymnAudio().readAhead(null, 'cantado')
  await settle()
  emptyElement(playerElement())
  delete window.__ORVELA_HOST__
  useState<AudioStatus | null>('audio-pack-status').value = null
  vi.restoreAllMocks()
})

function player(start: Rendition = 'cantado') {
  const rendition = ref<Rendition>(start)
  const source = useTrackSource({ hymn: sampleHymn, rendition, offered: ['cantado', 'instrumental', 'acapella'], tag: 'PlayHymn' })
  return { rendition, source }
}

describe('local tracks in memory', () => {
  it('keeps only the current rendition: switching lets the last one go once the new one is there', async () => {
    const { rendition, source } = player()
    await source.localStep('cantado')
    expect(alive()).toEqual([source.sourceUrl.value])

    rendition.value = 'instrumental'
    // While the new one is read the old one still plays, and is still alive.
    const step = source.localStep('instrumental')
    expect(alive()).toHaveLength(1)
    await step
    expect(alive()).toEqual([source.sourceUrl.value])
    expect(source.sourceUrl.value).not.toBe(made[0])

    rendition.value = 'cantado'
    await source.localStep('cantado')
    expect(alive()).toEqual([source.sourceUrl.value])
    expect(reads().map(a => (a as { hymnType: string }).hymnType)).toEqual(['cantado', 'instrumental', 'cantado'])

    source.releaseLocalUrls()
    expect(alive()).toEqual([])
  })

  it('lets go of a track that arrives after the user switched away from its rendition', async () => {
    const { rendition, source } = player()
    const step = source.localStep('cantado')
    rendition.value = 'instrumental'
    await step
    expect(made).toHaveLength(1)
    expect(alive()).toEqual([])
  })

  it('reads the other renditions to offer them when the current one cannot play, and keeps none of them', async () => {
    const { source } = player()
    await source.localStep('cantado')
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.useFakeTimers()
    // Every load of the local track fails, then the remote one fails too.
    for (let i = 0; i < LOCAL_LOADS; i++) {
      source.sourceError()
      vi.runOnlyPendingTimers()
    }
    vi.useRealTimers()
    source.sourceError()
    await vi.waitFor(() => expect(source.notice.value.switches.map(s => s.label)).toEqual(['Cambiar a Instrumental', 'Cambiar a Acapella']))
    expect(alive()).toEqual([])
  })
})

describe('a local track that fails to load', () => {
  beforeEach(() => { vi.useFakeTimers() })
  afterEach(() => { vi.useRealTimers() })

  // Each new load waits longer than the last (a burst of loads fails together); the failed address
  // stays until then, and only after every new load failed does the remote track take over.
  it.each([
    ['loads on the second try, 50 ms after the failure', 1, [50]],
    ['loads on the third', 2, [50, 150]],
    ['loads on the last of its tries', 4, [50, 150, 400, 1000]],
    ['gives way to the remote track after five failed loads', 5, [50, 150, 400, 1000]],
  ] as const)('%s', async (_name, failures, waits) => {
    const { source } = player()
    await source.localStep('cantado')
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const seen: string[] = [source.sourceUrl.value]
    const answers: string[] = []
    for (let i = 0; i < failures; i++) {
      answers.push(source.sourceError())
      const wait = waits[i]
      if (wait === undefined) break
      // The same failure heard again while the new load waits (the element's deadline) is not a second one.
      expect(source.sourceError()).toBe('ignored')
      vi.advanceTimersByTime(wait - 1)
      expect(source.sourceUrl.value).toBe(seen.at(-1))
      vi.advanceTimersByTime(1)
      expect(source.sourceUrl.value).toMatch(/^blob:/)
      expect(source.sourceUrl.value).not.toBe(seen.at(-1))
      seen.push(source.sourceUrl.value)
      // Each address that failed is revoked.
      expect(alive()).toEqual([source.sourceUrl.value])
    }
    const gaveUp = failures === LOCAL_LOADS
    expect(answers).toEqual(gaveUp ? ['again', 'again', 'again', 'again', 'remote'] : Array.from({ length: failures }, () => 'again'))
    expect(source.sourceUrl.value).toMatch(gaveUp ? /^https:/ : /^blob:/)
    expect(alive()).toEqual(gaveUp ? [] : [source.sourceUrl.value])
    expect(warn.mock.calls).toEqual(gaveUp ? [['[PlayHymn] Pista local (cantado) no disponible; activando stream online...']] : [])
    // The bytes were read once.
    expect(reads()).toHaveLength(1)
  })

  it('is not loaded again once another hymn starts while it waits', async () => {
    const { source } = player()
    await source.localStep('cantado')
    expect(source.sourceError()).toBe('again')
    source.reset()
    vi.advanceTimersByTime(1000)
    expect(made).toHaveLength(1)
    expect(alive()).toEqual([])
  })
})

describe('a track read ahead from the list', () => {
  const hymn = sampleHymn()
  const plays = (rendition: Rendition, sounds = true) => (): PagePlay => ({ rendition, sounds, planned: false })

  it('is loaded into the player\'s element and plays muted, sounds from its start when its page opens, and goes to the player without a second read', async () => {
    const play = vi.mocked(HTMLMediaElement.prototype.play)
    const pause = vi.mocked(HTMLMediaElement.prototype.pause)
    useHymnAudio().readAhead(hymn, 'cantado')
    await settle()
    const el = playerElement()
    const loaded = el.querySelector('source')?.getAttribute('src')
    expect(loaded).toBe(made[0])
    // Played muted, and kept so until its page opens.
    expect(play).toHaveBeenCalledTimes(1)
    expect(el.muted).toBe(true)
    el.dispatchEvent(new Event('playing'))
    el.currentTime = 0.4
    el.dispatchEvent(new Event('timeupdate'))
    expect(pause).not.toHaveBeenCalled()
    expect(el.muted).toBe(true)

    expect(playAhead(`/online/${hymn.id}`, plays('cantado'))).toBe(true)
    expect(el.currentTime).toBe(0)
    expect(pause).not.toHaveBeenCalled()
    // Heard once back at its start: not a moment of where it was.
    expect(el.muted).toBe(true)
    el.dispatchEvent(new Event('seeked'))
    expect(el.muted).toBe(false)

    const { source } = player()
    await source.localStep('cantado')
    expect(source.sourceUrl.value).toBe(loaded)
    expect(reads()).toHaveLength(1)
    expect(alive()).toEqual([loaded])
  })

  it('rests paused at its start, unmuted, once it has waited long, and plays from there when its page opens', async () => {
    useHymnAudio().readAhead(hymn, 'cantado')
    await settle()
    const el = playerElement()
    el.currentTime = 21
    el.dispatchEvent(new Event('timeupdate'))
    expect(HTMLMediaElement.prototype.pause).toHaveBeenCalled()
    expect(el.currentTime).toBe(0)
    expect(el.muted).toBe(false)
    const play = vi.mocked(HTMLMediaElement.prototype.play)
    play.mockClear()
    expect(playAhead(`/online/${hymn.id}`, plays('cantado'))).toBe(true)
    expect(play).toHaveBeenCalledTimes(1)
    expect(el.muted).toBe(false)
  })

  it('is taken over paused at its start, and unmuted, by the player of a page that keeps it silent', async () => {
    useHymnAudio().readAhead(hymn, 'cantado')
    await settle()
    const el = playerElement()
    el.currentTime = 3
    expect(playAhead(`/online/${hymn.id}`, plays('cantado', false))).toBe(false)
    const { source } = player()
    await source.localStep('cantado')
    expect(source.sourceUrl.value).toBe(made[0])
    expect(HTMLMediaElement.prototype.pause).toHaveBeenCalled()
    expect(el.currentTime).toBe(0)
    expect(el.muted).toBe(false)
  })

  it.each([
    ['the page asks for another rendition', plays('instrumental')],
    ['the page stays silent (lyrics only)', plays('cantado', false)],
  ])('is not started when %s', async (_name, wanted) => {
    useHymnAudio().readAhead(hymn, 'cantado')
    await settle()
    expect(playerElement().querySelector('source')?.getAttribute('src')).toBe(made[0])
    const play = vi.mocked(HTMLMediaElement.prototype.play)
    play.mockClear()
    expect(playAhead(`/online/${hymn.id}`, wanted)).toBe(false)
    expect(play).not.toHaveBeenCalled()
  })

  it('is dropped, its address revoked and the element emptied, when the number changes or another page opens', async () => {
    const audio = useHymnAudio()
    audio.readAhead(hymn, 'cantado')
    await settle()
    audio.readAhead({ ...hymn, id: 8, number: 8, mp3Filename: '008.mp3' }, 'cantado')
    await settle()
    expect(revoked).toEqual([made[0]])
    expect(playerElement().querySelector('source')?.getAttribute('src')).toBe(made[1])

    expect(playAhead('/orden-del-culto', plays('cantado'))).toBe(false)
    await settle()
    expect(alive()).toEqual([])
    expect(playerElement().querySelector('source')).toBeNull()
  })

  it('loads a track that fails while waiting again under a new address, and lets the element go after the last try', async () => {
    useHymnAudio().readAhead(hymn, 'cantado')
    await settle()
    const fail = () => playerElement().querySelector('source')!.dispatchEvent(new Event('error'))
    fail()
    expect(alive()).toEqual([made[1]])
    expect(playerElement().querySelector('source')?.getAttribute('src')).toBe(made[1])
    fail()
    fail()
    expect(playerElement().querySelector('source')).toBeNull()
    // The player still gets the bytes, to try once more on its own.
    const { source } = player()
    await source.localStep('cantado')
    expect(source.sourceUrl.value).toBe(made[2])
    expect(reads()).toHaveLength(1)
  })

  it('takes the element over from the start-up warm-up, which lets the element go once it sounds when nothing is read ahead', async () => {
    const el = playerElement()
    warmUpPlayer()
    expect(el.querySelector('source')?.getAttribute('src')).toMatch(/^data:audio\/mpeg;base64,/)
    expect(el.muted).toBe(true)
    el.dispatchEvent(new Event('playing'))
    expect(el.querySelector('source')).toBeNull()
    expect(el.muted).toBe(false)

    warmUpPlayer()
    useHymnAudio().readAhead(hymn, 'cantado')
    await settle()
    expect(el.querySelector('source')?.getAttribute('src')).toBe(made[0])
    // The warm-up's end no longer empties it.
    el.dispatchEvent(new Event('playing'))
    expect(el.querySelector('source')?.getAttribute('src')).toBe(made[0])
    expect(made).toHaveLength(1)
  })

  // A hymn opened within a moment of start-up: its page loads its own track while the silence is
  // still starting. The warm-up's end (its "playing", or its play() cut short by the new load)
  // must leave that track alone, and a read-ahead must not take the element from it either.
  it.each([
    ['the page\'s track starts playing', (el: HTMLAudioElement) => { el.dispatchEvent(new Event('playing')) }],
    ['the warm-up\'s play() is cut short by the new load', async () => { await settle() }],
  ])('leaves a hymn page\'s track alone when the page opens during the warm-up and %s', async (_name, end) => {
    const el = playerElement()
    const play = vi.mocked(HTMLMediaElement.prototype.play)
    play.mockRejectedValueOnce(new DOMException('The operation was aborted.', 'AbortError'))
    warmUpPlayer()
    // What the page's player does on mount: its own volume state, then its track.
    el.muted = false
    const failed = vi.fn()
    loadAddress(el, 'blob:page/1', failed)
    await end(el)
    expect(el.querySelector('source')?.getAttribute('src')).toBe('blob:page/1')
    expect(el.muted).toBe(false)
    expect(failed).not.toHaveBeenCalled()

    useHymnAudio().readAhead(hymn, 'cantado')
    await settle()
    expect(el.querySelector('source')?.getAttribute('src')).toBe('blob:page/1')
  })
})
