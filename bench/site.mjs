// The built web site on loopback, for references that show our own pages in the minimal WebKitGTK
// program: a folder of links into .output/public with some files written over it, served by the
// tests' static server.
import { spawn } from 'node:child_process'
import { mkdirSync, readdirSync, symlinkSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { ROOT } from '../test/e2e/desktop/driver.mjs'
import { freePort } from '../scripts/free-port.mjs'

export const SITE = join(ROOT, '.output/public')

const sleep = ms => new Promise(r => setTimeout(r, ms))

/** `html` with every script taken out, and the module preloads that would fetch them anyway. */
export function withoutScripts(html) {
  return html.replace(/<script\b[^>]*>[\s\S]*?<\/script>/g, '').replace(/<link rel="modulepreload"[^>]*>/g, '')
}

// Links `from` into `to`, except the folders that hold a written path, which are made and filled
// the same way, and the written paths themselves.
function mirror(from, to, written, prefix = '') {
  mkdirSync(to, { recursive: true })
  for (const name of readdirSync(from)) {
    const rel = prefix + name
    if (written.has(rel)) continue
    if ([...written].some(path => path.startsWith(`${rel}/`))) mirror(join(from, name), join(to, name), written, `${rel}/`)
    else symlinkSync(join(from, name), join(to, name))
  }
}

/**
 * Serves the built site from `dir`/site with `files` (path in the site → contents) written over it;
 * more files may be written into the returned `root` while it runs.
 */
export async function serveSite(dir, files = {}) {
  const root = join(dir, 'site')
  mirror(SITE, root, new Set(Object.keys(files)))
  for (const [path, contents] of Object.entries(files)) {
    mkdirSync(dirname(join(root, path)), { recursive: true })
    writeFileSync(join(root, path), contents)
  }
  const port = await freePort()
  const server = spawn(process.execPath, [join(ROOT, 'scripts/serve-static.mjs'), root, String(port)], { stdio: 'ignore' })
  const origin = `http://127.0.0.1:${port}`
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(`${origin}/`)
      break
    }
    catch { await sleep(50) }
  }
  return { origin, root, stop: () => server.kill() }
}
