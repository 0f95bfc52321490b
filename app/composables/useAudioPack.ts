// Audio pack client: the local audio library's state in shared UI state, and the host
// operations that install the pack (download, import from a chosen file or from the
// archive found in Descargas) with their progress, and cancelling the one that runs. Outside
// the desktop host it is inert.
import { computed } from 'vue'
import { useRuntimeConfig, useState } from '#imports'
import {
  AUDIO_PACK_FILE,
  AUDIO_PROGRESS_EVENT,
  errorText,
  packDownloadUrl,
  progressPercent as percentOf,
  startingProgress,
  type AudioProgress,
  type AudioStatus,
} from '~/utils/audioPack'
import { isDesktopHost as detectDesktopHost } from '~/utils/host'

const OPEN_DIALOG = {
  multiple: false,
  directory: false,
  title: `Seleccionar ${AUDIO_PACK_FILE}`,
  filters: [{ name: 'Archivo ZIP de audios', extensions: ['zip'] }],
}

// The bridge client is only needed inside the desktop host.
const hostClient = () => import('~/utils/host')
type HostClient = Awaited<ReturnType<typeof hostClient>>

// A quick double click must not stack two native dialogs: the import only starts (and sets
// `busy`) once a file has been chosen.
let choosingFile = false

export function useAudioPack() {
  const config = useRuntimeConfig()
  const status = useState<AudioStatus | null>('audio-pack-status', () => null)
  const progress = useState<AudioProgress | null>('audio-pack-progress', () => null)
  const busy = useState<boolean>('audio-pack-busy', () => false)
  const errorMessage = useState<string | null>('audio-pack-error', () => null)

  const progressPercent = computed(() => percentOf(progress.value))
  const downloadUrl = computed(() => packDownloadUrl(config.public.releasesBase as string | undefined))

  async function refreshAudioStatus(): Promise<AudioStatus | null> {
    if (!detectDesktopHost()) return null
    try {
      const { invoke } = await hostClient()
      const next = await invoke('get_audio_status')
      status.value = next
      return next
    }
    catch (err) {
      errorMessage.value = errorText(err)
      return null
    }
  }

  /** Runs one installing command with its progress events; `call` makes the command's call. */
  async function runPackTask(call: (host: HostClient) => Promise<AudioStatus>) {
    if (!detectDesktopHost() || busy.value) return
    busy.value = true
    errorMessage.value = null
    progress.value = startingProgress()
    let unlisten: (() => Promise<void>) | undefined
    let running = true
    try {
      const host = await hostClient()
      // Subscribed before the call, so the first events are not lost.
      unlisten = await host.listen<AudioProgress>(AUDIO_PROGRESS_EVENT, (event) => {
        if (running) progress.value = event.payload
      })
      status.value = await call(host)
    }
    catch (err) {
      errorMessage.value = errorText(err)
    }
    finally {
      // The outcome and the idle buttons show in the same frame; the panel never shows an
      // error while it still offers "Cancelar".
      running = false
      busy.value = false
    }
    if (unlisten) {
      await unlisten().catch(err => console.warn('[useAudioPack] No se pudo cancelar la suscripción de progreso:', err))
    }
  }

  /** Stops the running download or import; its call then fails with the host's text. */
  async function cancelAudioTask() {
    if (!detectDesktopHost() || !busy.value) return
    try {
      const { invoke } = await hostClient()
      await invoke('cancel_audio_task')
    }
    catch (err) {
      errorMessage.value = errorText(err)
    }
  }

  async function downloadAudioPack() {
    const url = downloadUrl.value
    await runPackTask(host => host.invoke('download_audio_pack', { url }))
  }

  async function importAudioZipFromDisk() {
    if (!detectDesktopHost() || busy.value || choosingFile) return
    choosingFile = true
    let picked: string | string[] | null
    try {
      const { open } = await hostClient()
      picked = await open(OPEN_DIALOG)
    }
    catch (err) {
      errorMessage.value = errorText(err)
      return
    }
    finally {
      choosingFile = false
    }
    if (typeof picked !== 'string' || !picked) return
    await runPackTask(host => host.invoke('import_audio_zip', { zipPath: picked }))
  }

  async function importDetectedZip() {
    const zipPath = status.value?.foundDownloadZip
    if (!zipPath) return
    await runPackTask(host => host.invoke('import_audio_zip', { zipPath }))
  }

  return {
    isDesktopHost: detectDesktopHost(),
    status,
    progress,
    busy,
    errorMessage,
    progressPercent,
    downloadUrl,
    refreshAudioStatus,
    downloadAudioPack,
    importAudioZipFromDisk,
    importDetectedZip,
    cancelAudioTask,
  }
}
