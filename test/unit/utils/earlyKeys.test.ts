import { describe, expect, it } from 'vitest'
import { EARLY_KEYS, EARLY_KEYS_SCRIPT, takeEarlyKeys } from '../../../app/utils/earlyKeys'

describe('keys kept before the page runs', () => {
  it('the inline script keeps keys until they are taken, then lets later keys go', () => {
    const listeners: ((event: unknown) => void)[] = []
    const scope: Record<string, unknown> = {
      addEventListener: (_: string, listener: (event: unknown) => void) => listeners.push(listener),
      removeEventListener: (_: string, listener: (event: unknown) => void) => listeners.splice(listeners.indexOf(listener), 1),
    }
    scope.window = scope
    new Function('window', 'addEventListener', 'removeEventListener', EARLY_KEYS_SCRIPT)(scope, scope.addEventListener, scope.removeEventListener)
    listeners[0]!({ key: '1' })
    listeners[0]!({ key: '2' })

    expect(takeEarlyKeys(scope)).toEqual([{ key: '1' }, { key: '2' }])
    expect(takeEarlyKeys(scope)).toEqual([])
    listeners[0]!({ key: '3' })
    expect(listeners).toEqual([])
    expect(scope[EARLY_KEYS]).toBeNull()
  })

  it.each([undefined, null, 'x', {}])('nothing usable kept (%j) gives no keys', (kept) => {
    expect(takeEarlyKeys({ [EARLY_KEYS]: kept })).toEqual([])
  })
})
