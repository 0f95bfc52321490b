// The browser's offer to install the site as an app, kept until the user answers it.

/** The event Chromium fires when the site can be installed (not in the DOM typings). */
export interface BeforeInstallPromptEvent extends Event {
  prompt: () => Promise<void>
  userChoice: Promise<{ outcome: 'accepted' | 'dismissed', platform?: string }>
}

export function useInstallPromptState() {
  return {
    // Not serialisable: the event never leaves the browser, so it is kept out of the payload.
    deferred: useState('pwa-install-prompt', () => shallowRef<BeforeInstallPromptEvent | null>(null)),
    canInstall: useState('pwa-can-install', () => false),
    isInstalled: useState('pwa-is-installed', () => false),
  }
}

export function useInstallPrompt() {
  const { deferred, canInstall, isInstalled } = useInstallPromptState()

  async function install() {
    const event = deferred.value
    if (!event) return
    try {
      await event.prompt()
      const choice = await event.userChoice
      if (choice.outcome === 'accepted') canInstall.value = false
    }
    catch (error) {
      console.warn('[useInstallPrompt] install prompt failed', error)
    }
    finally {
      // A prompt can be shown only once.
      deferred.value = null
    }
  }

  return { canInstall: readonly(canInstall), isInstalled: readonly(isInstalled), install }
}
