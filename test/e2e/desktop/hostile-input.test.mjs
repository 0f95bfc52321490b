// Hostile input against the real window: a track and an archive that keep turning into FIFOs
// while the page reads and imports them.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { readdirSync } from 'node:fs'
import { join } from 'node:path'
import { Worker } from 'node:worker_threads'
import { openWithPacks } from './pack-window.mjs'

// A call that has not answered after this long is stuck for good (the faults this file guards
// against never answer at all); the times measured are printed for the report.
const HANG = 10_000

let app
let library
let packs

before(async () => {
  ({ app, library, packs } = await openWithPacks([9, 10, 11]))
})

after(async () => {
  await app?.stop()
  app?.cleanup()
})

/** Runs `fn` in the page; fails when the page does not answer within HANG. */
async function inPage(fn, ...args) {
  let timer
  const stuck = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`no answer within ${HANG} ms: ${fn}`)), HANG) })
  try {
    const out = await Promise.race([app.run(fn, ...args), stuck])
    return out
  }
  finally { clearTimeout(timer) }
}

/**
 * Keeps each target flipping between a regular file (its `file`) and a FIFO nobody writes to, one
 * rename per flip, on a thread of its own until the returned function is called.
 */
function flip(targets) {
  const stop = new Int32Array(new SharedArrayBuffer(4))
  const spares = targets.map((target) => {
    const fifo = `${target}.fifo`
    execFileSync('mkfifo', [fifo])
    execFileSync('cp', ['-f', target, `${target}.file`])
    return { target, fifo, file: `${target}.file`, link: `${target}.link` }
  })
  const worker = new Worker(`
    const { workerData: { spares, stop } } = require('node:worker_threads')
    const fs = require('node:fs')
    let flips = 0
    while (Atomics.load(stop, 0) === 0) {
      for (const s of spares) {
        try { fs.rmSync(s.link, { force: true }); fs.linkSync(flips % 2 ? s.fifo : s.file, s.link); fs.renameSync(s.link, s.target) } catch {}
      }
      flips++
    }
    for (const s of spares) fs.renameSync(s.file, s.target)
    require('node:worker_threads').parentPort.postMessage(flips)
  `, { eval: true, workerData: { spares, stop } })
  const flips = new Promise(resolve => worker.once('message', resolve))
  return async () => {
    Atomics.store(stop, 0, 1)
    return await flips
  }
}

test('a track and an archive flipping to FIFOs leave pages, reads and imports answering', async () => {
  const imported = await inPage(zipPath => window.__ORVELA_HOST__.invoke('import_audio_zip', { zipPath }), join(packs, 'good.zip'))
  assert.ok(imported.ok, JSON.stringify(imported))
  const flippingZip = join(packs, 'flipping.zip')
  execFileSync('cp', [join(packs, 'good.zip'), flippingZip])
  const stopFlipping = flip([join(library, 'cantado', '009.mp3'), flippingZip])

  // For three seconds the page keeps reading the flipping track and importing the flipping archive.
  const storm = await inPage(async (zipPath) => {
    const host = window.__ORVELA_HOST__
    const s = window.__storm = { fired: 0, settled: 0, texts: {} }
    const note = (p) => {
      s.fired++
      p.then(() => 'ok', e => String(e)).then((t) => {
        s.settled++
        s.texts[t] = (s.texts[t] ?? 0) + 1
      })
      return p
    }
    const end = Date.now() + 3000
    let importing = Promise.resolve()
    while (Date.now() < end) {
      for (let i = 0; i < 6; i++) note(host.invoke('read_hymn_audio', { hymnType: 'cantado', filename: i % 2 ? '9.mp3' : '009.mp3' }))
      importing = importing.then(() => note(host.invoke('import_audio_zip', { zipPath })).catch(() => {}))
      await new Promise(r => setTimeout(r, 40))
    }
    return s.fired
  }, flippingZip)
  assert.ok(storm.ok, JSON.stringify(storm))
  const flips = await stopFlipping()
  assert.ok(flips > 10, `only ${flips} flips`)

  const settled = await app.waitFor(() => window.__storm.settled === window.__storm.fired && window.__storm, { timeout: HANG })
  const notFound = new RegExp(`^Archivo no encontrado: ${library}/cantado/0?0?9\\.mp3$`)
  for (const text of Object.keys(settled.texts)) {
    assert.ok(text === 'ok' || notFound.test(text) || text === 'El archivo ZIP seleccionado no existe.', text)
  }

  // Then a page, a read and an import, each timed.
  const after = await inPage(async (zipPath) => {
    const timed = async (fn) => {
      const t0 = performance.now()
      const value = await fn()
      return { value, ms: Math.round(performance.now() - t0) }
    }
    const page = await timed(async () => (await fetch('/docs', { cache: 'no-store' })).status)
    const read = await timed(async () => new TextDecoder().decode(await window.__ORVELA_HOST__.invoke('read_hymn_audio', { hymnType: 'cantado', filename: '10.mp3' })))
    const status = await timed(async () => (await window.__ORVELA_HOST__.invoke('import_audio_zip', { zipPath })).totalCount)
    return { page, read, status }
  }, join(packs, 'good.zip'))
  assert.ok(after.ok, JSON.stringify(after))
  assert.equal(after.v.page.value, 200)
  assert.equal(after.v.read.value, 'ID3 cantado 10\n')
  assert.equal(after.v.status.value, 3)
  console.log(`# after ${flips} flips and ${settled.fired} calls: page ${after.v.page.ms} ms, read ${after.v.read.ms} ms, import ${after.v.status.ms} ms`)
  assert.deepEqual(readdirSync(library).filter(f => f.endsWith('.tmp')), [])
})
