// Minimal static server for tests: serves a folder on 127.0.0.1 the way a static host would
// (directory index, "404.html" for unknown paths, byte ranges for audio).
import { createReadStream, statSync } from 'node:fs'
import { createServer } from 'node:http'
import { extname, join, normalize, resolve } from 'node:path'

const root = resolve(process.argv[2] ?? '.output/public')
const port = Number(process.argv[3] ?? 4173)
const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.gif': 'image/gif', '.svg': 'image/svg+xml', '.ico': 'image/x-icon',
  '.woff2': 'font/woff2', '.mp3': 'audio/mpeg', '.srt': 'text/plain; charset=utf-8', '.webmanifest': 'application/manifest+json',
  '.txt': 'text/plain', '.xml': 'text/xml', '.xsl': 'text/xsl', '.zip': 'application/zip',
}

function find(urlPath) {
  const clean = normalize(decodeURIComponent(urlPath)).replace(/^(\.\.[/\\])+/, '')
  const base = join(root, clean)
  if (!base.startsWith(root)) return null
  for (const candidate of [base, join(base, 'index.html'), `${base}.html`]) {
    try { if (statSync(candidate).isFile()) return candidate }
    catch { /* next */ }
  }
  return null
}

function send(file, status, req, res) {
  const size = statSync(file).size
  const headers = { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', 'Accept-Ranges': 'bytes' }
  const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range ?? '')
  let stream
  if (range && status === 200) {
    const start = range[1] ? Number(range[1]) : size - Number(range[2])
    const end = range[1] && range[2] ? Math.min(Number(range[2]), size - 1) : size - 1
    res.writeHead(206, { ...headers, 'Content-Range': `bytes ${start}-${end}/${size}`, 'Content-Length': end - start + 1 })
    stream = createReadStream(file, { start, end })
  }
  else {
    res.writeHead(status, { ...headers, 'Content-Length': size })
    if (req.method === 'HEAD') return res.end()
    stream = createReadStream(file)
  }
  stream.on('error', () => res.destroy()).pipe(res)
}

// A bad address or a file that vanished (the folder being rebuilt) fails that request only.
createServer((req, res) => {
  try {
    const path = new URL(req.url ?? '/', 'http://x').pathname
    const file = find(path)
    if (file) send(file, 200, req, res)
    else send(join(root, '404.html'), 404, req, res)
  }
  catch {
    if (res.headersSent) return res.destroy()
    res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' })
    res.end('not found')
  }
}).listen(port, '127.0.0.1', () => console.log(`serving ${root} on http://127.0.0.1:${port}`))
