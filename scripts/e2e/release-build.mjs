#!/usr/bin/env node
// Test build of the desktop program whose UI downloads the audio pack from a release server
// on loopback. `releasesBase` is public runtime configuration, which the static build writes
// into every page's inline config; this build takes the standard UI build (.output/public),
// writes the loopback address there instead (the bytes `NUXT_PUBLIC_RELEASES_BASE` would give
// at generate time), leaves out the prerendered hymn pages the download test never opens
// (packing them dominates the build time), and builds the automation executable around it.
// The host project writes its automation executable next to its own sources (host/build-e2e),
// so it is built from a mirror of the host sources, never overwriting the shared test build.
// The folders under build/e2e-release are kept and mirrored files are only rewritten when their
// bytes change, so later runs only redo what changed.
//
// Usage: node scripts/e2e/release-build.mjs RELEASES_BASE [UI_DIR]   (prints the executable's path)
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs'
import { cpus } from 'node:os'
import { dirname, join, relative, resolve } from 'node:path'

const ROOT = resolve(import.meta.dirname, '../..')
const OUT = join(ROOT, 'build/e2e-release')
const UI = join(OUT, 'ui')
const TREE = join(OUT, 'tree')
const HOST = join(OUT, 'host')
const HOST_PARTS = ['CMakeLists.txt', 'cmake', 'src', 'tools', 'packaging']
const CONFIG_ENTRY = /releasesBase:"[^"]*"/g

function* files(dir) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) yield* files(path)
    else if (entry.isFile()) yield path
  }
}

/** Makes `target` hold exactly `wanted` (relative path -> bytes), rewriting only changed files. */
function mirror(target, wanted, keep = () => false) {
  for (const [rel, bytes] of wanted) {
    const path = join(target, rel)
    if (existsSync(path) && readFileSync(path).equals(bytes)) continue
    mkdirSync(dirname(path), { recursive: true })
    writeFileSync(path, bytes)
  }
  if (existsSync(target)) {
    for (const path of files(target)) {
      const rel = relative(target, path)
      if (!wanted.has(rel) && !keep(rel)) rmSync(path)
    }
  }
}

/** The standard UI build with the loopback release server, without the hymn pages. */
export function prepareUi(source, releasesBase) {
  const wanted = new Map()
  let rewritten = 0
  for (const path of files(source)) {
    const rel = relative(source, path)
    if (/^online\/\d+\//.test(rel)) continue
    let bytes = readFileSync(path)
    if (rel.endsWith('.html')) {
      const text = bytes.toString('utf8')
      if (text.match(CONFIG_ENTRY)) rewritten++
      bytes = Buffer.from(text.replace(CONFIG_ENTRY, `releasesBase:${JSON.stringify(releasesBase)}`), 'utf8')
    }
    wanted.set(rel, bytes)
  }
  if (!wanted.has('online/index.html') || rewritten === 0) {
    throw new Error(`${source} holds no built list page with a releasesBase setting`)
  }
  mirror(UI, wanted)
}

function prepareHostTree() {
  const wanted = new Map()
  for (const part of HOST_PARTS) {
    const path = join(ROOT, 'host', part)
    if (statSync(path).isFile()) wanted.set(part, readFileSync(path))
    else for (const file of files(path)) wanted.set(relative(join(ROOT, 'host'), file), readFileSync(file))
  }
  mirror(join(TREE, 'host'), wanted, rel => rel.startsWith('build-e2e/'))
  // The host project takes its icons from the UI's public folder, the bridge contract from
  // contract/ and its version from package.json, one level up.
  for (const shared of ['public', 'contract', 'package.json']) {
    if (!existsSync(join(TREE, shared))) symlinkSync(join(ROOT, shared), join(TREE, shared))
  }
}

export function buildReleaseHost(releasesBase, source = join(ROOT, '.output/public')) {
  prepareUi(source, releasesBase)
  prepareHostTree()
  const quiet = { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'] }
  if (!existsSync(join(HOST, 'build.ninja'))) {
    execFileSync('cmake', ['-S', join(TREE, 'host'), '-B', HOST, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release',
      '-DORVELA_AUTOMATION=ON', '-DORVELA_TESTS=OFF', '-DORVELA_BENCH=OFF', `-DORVELA_UI_DIR=${UI}`], quiet)
  }
  execFileSync('cmake', ['--build', HOST, '-j', String(cpus().length), '--target', 'landing_orvela_automation'], quiet)
  const binary = join(TREE, 'host/build-e2e/landing_orvela')
  statSync(binary)
  return binary
}

if (import.meta.main) {
  const [base, source] = process.argv.slice(2)
  if (!base) {
    console.error('usage: release-build.mjs RELEASES_BASE [UI_DIR]')
    process.exit(2)
  }
  try {
    console.log(buildReleaseHost(base, source ? resolve(source) : undefined))
  }
  catch (err) {
    console.error(err.stderr?.toString() || err.stdout?.toString() || err.message)
    process.exit(1)
  }
}
