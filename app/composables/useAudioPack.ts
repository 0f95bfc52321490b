// Audio pack client. For now only the status refresh the hymn player needs; the full
// client (download, import, progress) comes later.
import { useState } from '#imports'
import { isDesktopHost } from '~/utils/host'

export interface AudioStatus {
  ready: boolean
  cantadoCount?: number
  instrumentalCount?: number
  acapellaCount?: number
  totalCount: number
  installedBytes?: number
  targetDir: string
  foundDownloadZip?: string | null
}

function errorText(err: unknown): string {
  return err instanceof Error ? err.message : String(err)
}

export function useAudioPack() {
  const status = useState<AudioStatus | null>('audio-pack-status', () => null)
  const orvelaDir = useState<string>('audio-pack-dir', () => '')
  const errorMessage = useState<string | null>('audio-pack-error', () => null)

  async function refreshAudioStatus(): Promise<AudioStatus | null> {
    if (!isDesktopHost()) return null
    try {
      const { invoke } = await import('~/utils/host')
      const next = await invoke<AudioStatus>('get_audio_status')
      status.value = next
      orvelaDir.value = next.ready ? next.targetDir : ''
      return next
    }
    catch (err) {
      errorMessage.value = errorText(err)
      return null
    }
  }

  return { status, orvelaDir, errorMessage, refreshAudioStatus }
}
