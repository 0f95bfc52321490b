import { describe, expect, it } from 'vitest'
import {
  broadcastUrl, clockOffset, companionOrigin, lastSeenText, overlayStyle, pairingQuestion, readContext,
  readDeviceFrame, tokenFromHash,
} from '../../../app/utils/companion'

const TOKEN = 'zTcXXzQxeS0xsAFVm16dS8UkD-pt2Qbjb_LVIb55Z-g'

describe('the operator is asked', () => {
  it('with the name and the code digit by digit', () => {
    expect(pairingQuestion({ name: 'Teléfono del director', code: '4719' }))
      .toBe('Teléfono del director quiere conectarse (código 4 7 1 9)')
  })
})

describe('addresses', () => {
  it.each([
    ['IPv4', '192.168.1.10', 'http://192.168.1.10:8765'],
    ['IPv6 in brackets', 'fe80::1', 'http://[fe80::1]:8765'],
  ])('%s', (_n, address, origin) => {
    expect(companionOrigin(address, 8765)).toBe(origin)
  })

  it('keeps the overlay\'s token after "#", never in what the browser asks for', () => {
    const url = broadcastUrl('192.168.1.10', 8765, TOKEN, 'contorno')
    expect(url).toBe(`http://192.168.1.10:8765/superposicion?estilo=contorno#t=${TOKEN}`)
    const parsed = new URL(url)
    expect(parsed.search).not.toContain(TOKEN)
    expect(tokenFromHash(parsed.hash)).toBe(TOKEN)
  })

  it.each([
    ['no hash', '', null],
    ['another key', '#x=abc', null],
    ['too short', '#t=abc', null],
    ['with markup', `#t=${TOKEN}<script>`, null],
    ['as copied', `#t=${TOKEN}`, TOKEN],
  ])('a token from %s', (_n, hash, token) => {
    expect(tokenFromHash(hash)).toBe(token)
  })

  it.each([
    ['grande', 'grande'], ['arriba', 'arriba'], [undefined, 'tercio'], ['<b>', 'tercio'], [['grande'], 'tercio'],
  ])('style %j is %s', (given, style) => {
    expect(overlayStyle(given)).toBe(style)
  })
})

describe('last seen', () => {
  const now = new Date(2027, 0, 3, 10, 30).getTime()
  it.each([
    ['connected', { connected: true, lastSeen: now - 3_600_000 }, 'Conectado ahora'],
    ['never', { connected: false, lastSeen: 0 }, 'Nunca conectado'],
    ['a moment ago', { connected: false, lastSeen: now - 20_000 }, 'Visto hace un momento'],
    ['minutes ago', { connected: false, lastSeen: now - 5 * 60_000 }, 'Visto hace 5 min'],
    ['earlier today', { connected: false, lastSeen: new Date(2027, 0, 3, 8, 5).getTime() }, 'Visto a las 08:05'],
    ['days ago', { connected: false, lastSeen: new Date(2026, 11, 27, 9, 0).getTime() }, 'Visto el 27/12 a las 09:00'],
  ])('%s', (_n, device, text) => {
    expect(lastSeenText(device, now)).toBe(text)
  })
})

describe('frames from the host', () => {
  it.each([
    ['a state', '{"type":"state","hostTime":5,"message":{"a":1}}', { type: 'state', hostTime: 5, message: { a: 1 } }],
    ['an item', '{"type":"item","hostTime":5,"message":null}', { type: 'item', hostTime: 5, message: null }],
    ['the greeting is not a frame', '{"type":"hello","hostTime":5}', null],
    ['no clock', '{"type":"state","message":{}}', null],
    ['not JSON', 'state', null],
    ['a number', '3', null],
  ])('%s', (_n, text, frame) => {
    expect(readDeviceFrame(text)).toEqual(frame)
  })

  it('keeps the least delayed offset between the clocks', () => {
    // The host is 1000 ms ahead; frames arrive 30, 5 and 50 ms after they were stamped.
    let offset = clockOffset(null, 10_000, 9_030)
    offset = clockOffset(offset, 11_000, 10_005)
    offset = clockOffset(offset, 12_000, 11_050)
    expect(offset).toBe(995)
  })
})

describe('readContext', () => {
  const good = { type: 'context', plan: [{ label: '219', title: 'A' }, { label: '', title: 'B' }], current: 1, lyricsOnly: false, note: 'Repetir el coro' }
  it('reads the plan, the current item and the note', () => {
    expect(readContext(structuredClone(good))).toEqual(good)
  })
  it.each([
    ['a current item past the plan is none', { ...good, current: 9 }, { ...good, current: -1 }],
    ['a plan entry without a title', { ...good, plan: [{ label: '1' }] }, null],
    ['a note too long', { ...good, note: 'x'.repeat(301) }, null],
    ['another type', { ...good, type: 'state' }, null],
    ['nothing', null, null],
  ])('%s', (_n, data, read) => {
    expect(readContext(data)).toEqual(read)
  })
})
