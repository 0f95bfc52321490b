// The operator's stage settings, remembered across runs: the latency offset of the highlight,
// what the projection shows when a hymn ends, the projection's look, the lyrics-only mode and
// the projector's screen (desktop). Read from storage once per page load.
import { useState } from '#imports'
import { readStored, writeStored } from '~/utils/storage'
import { clampOffset, isEndView, isLook, type EndView, type ProjectionLook } from '~/utils/liveStage'

const KEYS = {
  offset: 'orvela-desfase-letra-ms',
  endView: 'orvela-fin-himno',
  look: 'orvela-aspecto-proyeccion',
  lyricsOnly: 'orvela-solo-letra',
  screen: 'orvela-pantalla-proyeccion',
} as const

export function useStageSettings() {
  const offsetMs = useState<number>('stage-offset-ms', () => 0)
  const endView = useState<EndView>('stage-end-view', () => 'hold')
  const look = useState<ProjectionLook>('stage-look', () => 'dark')
  const lyricsOnly = useState<boolean>('stage-lyrics-only', () => false)
  const screen = useState<string>('stage-projection-screen', () => '')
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
  }

  return {
    offsetMs,
    endView,
    look,
    lyricsOnly,
    screen,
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
  }
}
