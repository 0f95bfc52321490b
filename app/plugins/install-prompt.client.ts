// Start-up of the installable web app: the service worker and the install offer.
import { useInstallPromptState, type BeforeInstallPromptEvent } from '~/composables/useInstallPrompt'
import { isDesktopHost } from '~/utils/host'

export function installPromptStartup(state: ReturnType<typeof useInstallPromptState>, win: Window = window) {
  const { deferred, canInstall, isInstalled } = state

  if ('serviceWorker' in win.navigator) {
    const workers = win.navigator.serviceWorker
    // A page that already had a worker reloads when an updated one takes over, so that it runs
    // the files of one build; the first worker taking control needs no reload.
    let hadController = !!workers.controller
    workers.addEventListener('controllerchange', () => {
      if (hadController) win.location.reload()
      hadController = true
    })
    const register = () => {
      workers.register('/sw.js', { scope: '/' }).catch(() => { /* no offline copy, the site still works */ })
    }
    if (win.document.readyState === 'complete') register()
    else win.addEventListener('load', register, { once: true })
  }

  win.addEventListener('beforeinstallprompt', (event) => {
    event.preventDefault()
    deferred.value = event as BeforeInstallPromptEvent
    canInstall.value = true
  })

  win.addEventListener('appinstalled', () => {
    canInstall.value = false
    isInstalled.value = true
  })

  if (win.matchMedia?.('(display-mode: standalone)').matches) isInstalled.value = true
}

export default defineNuxtPlugin(() => {
  // The desktop program carries every file itself: an offline copy there would only outlive
  // the next update of the program.
  if (isDesktopHost()) return
  installPromptStartup(useInstallPromptState())
})
