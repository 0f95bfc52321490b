// Hymn audio without the catalogue: the remote address of a track, and the local track read from
// the library through the host when it holds any. A hymn page that has its own record uses this
// alone and never downloads the catalogue.
import { computed } from 'vue'
import { useRuntimeConfig, useState } from '#imports'
import {
  DEFAULT_AUDIO_BASE,
  hymnTrackFileName,
  remoteTrackUrl,
  type Hymn,
  type Rendition,
} from '~/utils/catalogue'
import type { AudioStatus } from '~/utils/audioPack'
import { isDesktopHost as detectDesktopHost } from '~/utils/host'
import { emptyElement, holdUntilNextLoad, loadAddress, loadedAddress, playerElement } from '~/utils/playerElement'
import { hymnPlayItem, type PagePlay, type PlayItem } from '~/utils/pagePlay'
import { hymnPath } from '~/utils/routes'
import { isMissingTrack, readInParts, TRACK_LIMIT_BYTES, type PartReader } from '~/utils/trackRead'

// The host rejects with its text; the page's own refusals are errors.
function failureText(err: unknown): string {
  if (typeof err === 'string') return err
  return err instanceof Error ? err.message : String(err)
}

type TrackOf = Pick<Hymn, 'mp3Filename'> | null | undefined

/** A local track read from the library: its bytes, and an object URL that its holder revokes. */
export interface LocalTrack {
  blob: Blob
  url: string
}

/** The same bytes under a new address, the old one revoked: a media load that failed is tried again so. */
export function renewTrack(track: LocalTrack): LocalTrack {
  const next = { blob: track.blob, url: URL.createObjectURL(track.blob) }
  URL.revokeObjectURL(track.url)
  return next
}

// One local track read ahead: the one the list expects to be opened next (a typed number with its
// hymn). Once read it is loaded into the player's element and made ready to sound, so that opening
// its page only has to start it. The player that opens it takes it over; anything else drops it.
interface Ahead {
  key: string
  hymnId: number
  item: PlayItem
  rendition: Rendition
  read: Promise<void>
  track: LocalTrack | null
  /** Why the track could not be read, when it could not. */
  failure: string | null
  loadFailures: number
  /** Set while the track is loaded into the element for this read-ahead: how to stop listening to it. */
  inElement: { stopFailures: () => void, warm: Warm | null } | null
  /** Its page is being opened and the track was started for it. */
  started: boolean
}
let ahead: Ahead | null = null
// How many times a track read ahead is loaded, one right after the other, before the element is
// let go: its page's player gets the bytes and tries them again, spaced out.
const AHEAD_LOADS = 3

function stopListening(a: Ahead) {
  a.inElement?.stopFailures()
  a.inElement?.warm?.rest()
  a.inElement = null
}

function unload(a: Ahead) {
  if (!a.inElement) return
  stopListening(a)
  emptyElement(playerElement())
}

function dropAhead() {
  const old = ahead
  ahead = null
  if (!old) return
  void old.read.then(() => {
    unload(old)
    if (old.track) URL.revokeObjectURL(old.track.url)
    old.track = null
  })
}

function loadAhead(a: Ahead) {
  const el = playerElement()
  // Only into an idle element: a hymn page's own track is never replaced from here.
  if (ahead !== a || !a.track || (!a.inElement && !warmingUp && loadedAddress(el) !== '')) return
  stopWarmUp()
  stopListening(a)
  const stopFailures = loadAddress(el, a.track.url, () => {
    if (ahead !== a || !a.track) return
    a.loadFailures++
    if (a.loadFailures < AHEAD_LOADS) {
      a.track = renewTrack(a.track)
      loadAhead(a)
    }
    else {
      // The player tries it again when its page opens, and falls back from there.
      unload(a)
    }
  })
  let warmed: Warm | null = null
  if (a.started) el.play().catch(() => {})
  else warmed = warm(el)
  a.inElement = { stopFailures, warm: warmed }
}

/** A track kept playing muted until its page opens: `sound` plays it from its start, `rest` leaves it paused there. */
interface Warm {
  sound: () => void
  rest: () => void
}

// How long a track read ahead plays muted at most: one still waiting then rests, paused at its
// start, where it has long settled by the time its page opens.
const WARM_PLAY_S = 20

/**
 * A track read ahead plays muted until its page opens, then sounds from its start. Measured in the
 * real window (WebKitGTK 2.50): a paused track takes half a second to start unless it was warmed
 * up by playing; one paused and sought back to 0 after its muted start stayed mute for about
 * 300 ms once played, unless it had rested half a second since; a playing track sought to 0 sounds
 * as soon as the seek is done, and plays on smoothly while the page is drawn.
 */
function warm(el: HTMLAudioElement): Warm {
  let state: 'muted' | 'resting' | 'over' = 'muted'
  const settle = () => {
    el.pause()
    if (el.currentTime > 0) el.currentTime = 0
    el.muted = false
  }
  const waitedLong = () => {
    if (el.currentTime <= WARM_PLAY_S) return
    el.removeEventListener('timeupdate', waitedLong)
    state = 'resting'
    settle()
  }
  el.addEventListener('timeupdate', waitedLong)
  el.muted = true
  el.play().catch(() => {})
  /** Ends the wait; the state it was in. */
  const end = () => {
    const was = state
    state = 'over'
    el.removeEventListener('timeupdate', waitedLong)
    return was
  }
  return {
    sound() {
      const was = end()
      if (was === 'over') return
      // Unmuted once back at the start: what the track was playing when the seek was asked for
      // still reached the speakers for a few milliseconds, then broke off while the seek was done.
      if (was === 'muted' && el.currentTime > 0) {
        el.addEventListener('seeked', () => { el.muted = false }, { once: true })
        el.currentTime = 0
      }
      else {
        el.muted = false
      }
      // A refusal or an interruption leaves the element paused: the page's player starts it then.
      if (el.paused) el.play().catch(() => {})
    },
    rest() {
      if (end() === 'muted') settle()
    },
  }
}

// A second of silence as MP3 frames (MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no side data).
function silence(): string {
  const frame = new Uint8Array(417)
  frame.set([0xFF, 0xFB, 0x90, 0x00])
  const frames = Array.from({ length: 38 }, () => String.fromCharCode(...frame)).join('')
  return `data:audio/mpeg;base64,${btoa(frames)}`
}

let warmingUp = false
let stopWarmUp = () => {}

/**
 * The first track of a run is slow to start: the media stack starts up with it (about half a
 * second). Silence played muted through the idle player's element pays for that before anyone
 * opens a hymn. A track read ahead meanwhile takes the element over.
 */
export function warmUpPlayer() {
  const el = playerElement()
  if (ahead || warmingUp || loadedAddress(el) !== '') return
  warmingUp = true
  const address = silence()
  // Still the silence in the element: a track loaded meanwhile (a hymn page opened during the
  // warm-up) is the page's own, neither emptied nor unmuted from here.
  const stillMine = () => loadedAddress(el) === address
  const done = () => {
    if (!warmingUp) return
    const mine = stillMine()
    stopWarmUp()
    if (mine) emptyElement(el)
  }
  const stopFailures = loadAddress(el, address, done)
  const forget = holdUntilNextLoad(() => stopWarmUp())
  el.addEventListener('playing', done)
  stopWarmUp = () => {
    warmingUp = false
    stopFailures()
    forget()
    el.removeEventListener('playing', done)
    if (stillMine()) el.muted = false
    stopWarmUp = () => {}
  }
  el.muted = true
  el.play().catch(done)
}

/**
 * The page at `path` is being opened. When it is the page of the hymn whose track was read ahead,
 * that track is loaded and it is the one the page plays and sounds (`playOf`, usePagePlay's), it
 * starts now, while the page is still fetched and drawn: true then. Any other page drops what was
 * read ahead.
 */
export function playAhead(path: string, playOf: (item: PlayItem) => PagePlay): boolean {
  const a = ahead
  if (!a) return false
  if (path !== hymnPath(a.hymnId)) {
    dropAhead()
    return false
  }
  const play = playOf(a.item)
  if (!play.sounds || play.rendition !== a.rendition || !a.inElement || !a.track) return false
  const el = playerElement()
  if (loadedAddress(el) !== a.track.url) return false
  a.started = true
  if (a.inElement.warm) a.inElement.warm.sound()
  // A refusal or an interruption leaves the element paused: the page's player starts it then.
  else el.play().catch(() => {})
  return true
}

/**
 * Resolves once the track started by playAhead sounds (back at its start and unmuted), once the
 * element stopped, or after `capMs`. The element's events are handled on the page's main thread:
 * drawing the hymn page first held the first sound back by the whole drawing.
 */
export function untilSounding(capMs: number): Promise<void> {
  const el = playerElement()
  const until = performance.now() + capMs
  return new Promise((resolve) => {
    const look = () => {
      if ((!el.muted && !el.seeking) || el.paused || performance.now() >= until) resolve()
      else setTimeout(look, 4)
    }
    look()
  })
}

/** The page that was to play the track read ahead did not open: the track waits again, paused. */
export function stopAhead() {
  const a = ahead
  if (!a?.inElement) return
  a.started = false
  const el = playerElement()
  el.pause()
  el.currentTime = 0
}

export function useHymnAudio() {
  const config = useRuntimeConfig()
  const audioBase = computed(() => (config.public.audioBase as string | undefined) || DEFAULT_AUDIO_BASE)
  const isDesktopHost = computed(() => detectDesktopHost())
  const audioStatus = useState<AudioStatus | null>('audio-pack-status', () => null)

  function audioUrl(hymn: Pick<Hymn, 'mp3Filename'> | null | undefined, rendition: Rendition, number = 0): string {
    return remoteTrackUrl(audioBase.value, hymn, rendition, number)
  }

  function readsLocally(): boolean {
    return isDesktopHost.value && !!audioStatus.value?.totalCount
  }

  /** The track read from the library in parts, or the text of why it could not be. */
  async function readTrack(rendition: Rendition, filename: string): Promise<LocalTrack | string> {
    try {
      const { readPart } = await import('~/utils/host')
      const read: PartReader = (first, last) => readPart('read_hymn_audio', { hymnType: rendition, filename }, first, last)
      const blob = await readInParts(read, { type: 'audio/mpeg', limit: TRACK_LIMIT_BYTES })
      return { blob, url: URL.createObjectURL(blob) }
    }
    catch (err) {
      console.warn(`[useHymnAudio] No se pudo leer pista local (${rendition}/${filename}):`, err)
      return failureText(err)
    }
  }

  /**
   * The local track, or null. The caller revokes its URL when done with it. A track read ahead is
   * handed over as it is, loaded into the player's element when it was. A track the library holds
   * but that could not be read is told to `onFailure` with the reason (a missing one is not).
   */
  async function loadHymnAudio(hymn: TrackOf, rendition: Rendition, number = 0, onFailure?: (text: string) => void): Promise<LocalTrack | null> {
    if (!readsLocally()) return null
    const filename = hymnTrackFileName(hymn, number)
    const key = `${rendition}/${filename}`
    const taken = ahead
    if (taken?.key === key) {
      ahead = null
      await taken.read
      // The player listens to the element from here on.
      stopListening(taken)
      if (taken.failure && !isMissingTrack(taken.failure)) onFailure?.(taken.failure)
      return taken.track
    }
    dropAhead()
    const read = await readTrack(rendition, filename)
    if (typeof read !== 'string') return read
    if (!isMissingTrack(read)) onFailure?.(read)
    return null
  }

  /**
   * Starts reading the local track of `rendition` of the hymn the user is about to open (the one
   * its page will play), so that opening it only has to start playback; `null` drops what was
   * read. Nothing happens outside the desktop program.
   */
  function readAhead(hymn: (TrackOf & Pick<Hymn, 'id' | 'number' | 'hasAcapella'>) | null, rendition?: Rendition) {
    if (!hymn || !rendition || !readsLocally()) {
      dropAhead()
      return
    }
    const filename = hymnTrackFileName(hymn, hymn.number)
    const key = `${rendition}/${filename}`
    if (ahead?.key === key) return
    dropAhead()
    const a: Ahead = {
      key,
      hymnId: hymn.id,
      item: hymnPlayItem(hymn),
      rendition,
      read: Promise.resolve(),
      track: null,
      failure: null,
      loadFailures: 0,
      inElement: null,
      started: false,
    }
    a.read = readTrack(rendition, filename).then((read) => {
      if (typeof read === 'string') {
        a.failure = read
        return
      }
      a.track = read
      loadAhead(a)
    })
    ahead = a
  }

  return { isDesktopHost, audioUrl, loadHymnAudio, readAhead }
}
