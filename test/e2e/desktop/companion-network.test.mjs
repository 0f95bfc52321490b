// The network companion across hosts: the program in a network namespace of this test's own, a
// phone-sized Chromium in a second on a private network, an outsider in a third on a public
// address (companion/across-hosts.mjs runs the steps inside the program's namespace).
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawnSync } from 'node:child_process'
import { join } from 'node:path'
import { ROOT } from './driver.mjs'
import { TestNetwork } from './companion/netns.mjs'

test('phones over the church\'s network: pairing on the operator\'s screen, presses on the wall, removal and refusals', () => {
  const net = new TestNetwork()
  try {
    const host = net.namespace('h')
    const phone = net.namespace('p')
    const outside = net.namespace('w')
    const { ifB } = net.link(host, '10.213.7.1/24', phone, '10.213.7.2/24', 'p')
    net.addAddress(phone, ifB, '10.213.7.3/24')
    net.link(host, '198.51.100.1/24', outside, '198.51.100.2/24', 'w')
    const run = spawnSync('ip', ['netns', 'exec', host, process.execPath, join(ROOT, 'test/e2e/desktop/companion/across-hosts.mjs')], {
      cwd: ROOT,
      stdio: ['ignore', 'inherit', 'inherit'],
      timeout: 240_000,
      env: {
        ...process.env,
        ORVELA_NS_PHONE: phone,
        ORVELA_NS_OUTSIDE: outside,
        ORVELA_HOST_IP: '10.213.7.1',
        ORVELA_SECOND_PHONE_IP: '10.213.7.3',
        ORVELA_PUBLIC_HOST_IP: '198.51.100.1',
      },
    })
    assert.equal(run.status, 0, `the steps across hosts failed (${run.signal ?? run.status})`)
  }
  finally {
    net.remove()
  }
})
