// The operator's stage settings, remembered across runs: the latency offset of the highlight,
// what the projection shows when a hymn ends, the projection's look, the lyrics-only mode, the
// projector's screen (desktop), the church's picture for the rest view and whether an opened item
// goes straight to the wall. Read from storage once per page load.
import { useState } from '#imports'
import { readStored, writeStored } from '~/utils/storage'
import { clampOffset, isEndView, isLook, type EndView, type ProjectionLook } from '~/utils/liveStage'

const KEYS = {
  offset: 'orvela-desfase-letra-ms',
  endView: 'orvela-fin-himno',
  look: 'orvela-aspecto-proyeccion',
  lyricsOnly: 'orvela-solo-letra',
  screen: 'orvela-pantalla-proyeccion',
  restPicture: 'orvela-imagen-descanso',
  directLive: 'orvela-en-vivo-directo',
} as const

const PICTURE = /^data:image\/(?:png|jpeg|webp);base64,/

export function useStageSettings() {
  const offsetMs = useState<number>('stage-offset-ms', () => 0)
  const endView = useState<EndView>('stage-end-view', () => 'hold')
  const look = useState<ProjectionLook>('stage-look', () => 'dark')
  const lyricsOnly = useState<boolean>('stage-lyrics-only', () => false)
  const screen = useState<string>('stage-projection-screen', () => '')
  const restPicture = useState<string | null>('stage-rest-picture', () => null)
  const directLive = useState<boolean>('stage-direct-live', () => false)
  const restored = useState<boolean>('stage-settings-restored', () => false)

  if (import.meta.client && !restored.value) {
    restored.value = true
    offsetMs.value = clampOffset(readStored(KEYS.offset))
    const end = readStored(KEYS.endView)
    if (isEndView(end)) endView.value = end
    const stored = readStored(KEYS.look)
    if (isLook(stored)) look.value = stored
    lyricsOnly.value = readStored(KEYS.lyricsOnly) === '1'
    screen.value = readStored(KEYS.screen) ?? ''
    const picture = readStored(KEYS.restPicture)
    restPicture.value = picture && PICTURE.test(picture) ? picture : null
    directLive.value = readStored(KEYS.directLive) === '1'
  }

  return {
    offsetMs,
    endView,
    look,
    lyricsOnly,
    screen,
    restPicture,
    directLive,
    setOffset(ms: number) {
      offsetMs.value = clampOffset(ms)
      writeStored(KEYS.offset, String(offsetMs.value))
    },
    setEndView(value: EndView) {
      endView.value = value
      writeStored(KEYS.endView, value)
    },
    setLook(value: ProjectionLook) {
      look.value = value
      writeStored(KEYS.look, value)
    },
    setLyricsOnly(value: boolean) {
      lyricsOnly.value = value
      writeStored(KEYS.lyricsOnly, value ? '1' : '0')
    },
    setScreen(connector: string) {
      screen.value = connector
      writeStored(KEYS.screen, connector)
    },
    /** The picture as a data address (already scaled to the wall), or null for black. */
    setRestPicture(picture: string | null) {
      restPicture.value = picture && PICTURE.test(picture) ? picture : null
      writeStored(KEYS.restPicture, restPicture.value ?? '')
    },
    setDirectLive(value: boolean) {
      directLive.value = value
      writeStored(KEYS.directLive, value ? '1' : '0')
    },
  }
}
