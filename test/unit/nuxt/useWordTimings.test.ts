import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { useWordTimings } from '~/composables/useWordTimings'

const SRT = '1\r\n00:00:01,000 --> 00:00:02,000\r\nCantad\r\n'
const CUES = [{ id: 1, times: { start: 1, end: 2 }, text: 'Cantad' }]

function answer(body: string, status = 200, type = 'text/plain') {
  return new Response(body, { status, headers: { 'content-type': type } })
}

describe('useWordTimings', () => {
  let fetchMock: ReturnType<typeof vi.fn>
  let warn: ReturnType<typeof vi.spyOn>
  beforeEach(() => {
    fetchMock = vi.fn()
    vi.stubGlobal('fetch', fetchMock)
    warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
  })
  afterEach(() => {
    vi.unstubAllGlobals()
    vi.restoreAllMocks()
  })

  it('reads /srt/{id}.srt for the id text as given', async () => {
    fetchMock.mockResolvedValue(answer(SRT))
    const { cues, readWordTimings } = useWordTimings(() => '007')
    await readWordTimings()
    expect(fetchMock).toHaveBeenCalledWith('/srt/007.srt')
    expect(cues.value).toEqual(CUES)
  })

  it.each([
    ['text/html', 'text/html'],
    ['text/plain', 'text/plain; charset=utf-8'],
    ['no type', ''],
  ])('reads a timing file labelled %s by its content', async (_name, type) => {
    fetchMock.mockResolvedValue(answer(SRT, 200, type))
    const { cues, readWordTimings } = useWordTimings(() => '219')
    await readWordTimings()
    expect(cues.value).toEqual(CUES)
    expect(warn).not.toHaveBeenCalled()
  })

  it('keeps the id inside /srt/', async () => {
    fetchMock.mockResolvedValue(answer(SRT))
    await useWordTimings(() => '../data/x?y').readWordTimings()
    expect(fetchMock).toHaveBeenCalledWith('/srt/..%2Fdata%2Fx%3Fy.srt')
  })

  it.each([
    ['a missing file', () => answer('not found', 404)],
    ['the root page served in its place', () => answer('<!DOCTYPE html><html></html>', 200, 'text/html; charset=utf-8')],
    ['the root page labelled as plain text', () => answer('\n<!DOCTYPE html><html></html>', 200, 'text/plain')],
    ['a network error', () => { throw new TypeError('Failed to fetch') }],
  ])('warns and keeps the cues on %s', async (_name, respond) => {
    fetchMock.mockResolvedValueOnce(answer(SRT))
    const id = ref('12')
    const { cues, readWordTimings } = useWordTimings(id)
    await readWordTimings()
    fetchMock.mockImplementationOnce(async () => respond())
    await readWordTimings()
    expect(cues.value).toEqual(CUES)
    expect(warn).toHaveBeenCalledWith('No SRT file for hymn 12')
  })

  it('drops an answer that arrives after the page moved to another hymn', async () => {
    let release!: (r: Response) => void
    fetchMock.mockReturnValueOnce(new Promise<Response>((resolve) => { release = resolve }))
    const id = ref('5')
    const { cues, readWordTimings } = useWordTimings(id)
    const pending = readWordTimings()
    id.value = '9'
    release(answer(SRT))
    await pending
    expect(cues.value).toBeNull()
  })

  it('clears the cues without a request for a hymn without timings', async () => {
    fetchMock.mockResolvedValue(answer(SRT))
    const { cues, readWordTimings, clearWordTimings } = useWordTimings(() => '1')
    await readWordTimings()
    clearWordTimings()
    expect(cues.value).toBeNull()
    expect(fetchMock).toHaveBeenCalledTimes(1)
  })
})
