// Start-up of the installable web app: the service worker and the install offer.
import { useInstallPromptState, type BeforeInstallPromptEvent } from '~/composables/useInstallPrompt'

export function installPromptStartup(state: ReturnType<typeof useInstallPromptState>, win: Window = window) {
  const { deferred, canInstall, isInstalled } = state

  if ('serviceWorker' in win.navigator) {
    const register = () => {
      // Hosts without worker support (the desktop program's private scheme) simply refuse.
      win.navigator.serviceWorker.register('/sw.js', { scope: '/' }).catch(() => {})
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
  installPromptStartup(useInstallPromptState())
})
