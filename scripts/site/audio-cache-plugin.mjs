// Workbox plugin for the two audio caches of the service worker.
// The worker is generated from this source text: the functions must not use outside names,
// and every statement ends with ";" because the generator joins the lines into one.

export const audioCachePlugin = {
  // A media element asks for byte ranges, and a 206 answer cannot be cached whole. Fetch the whole
  // track instead, as a readable response, so later range requests can be cut from the cached copy.
  /** @param {{ request: Request }} param */
  requestWillFetch: async ({ request }) => {
    return new Request(request.url, { method: 'GET', mode: 'cors', credentials: 'omit', redirect: 'follow' });
  },

  // A server that does not allow the readable fetch still plays, straight from the network, uncached.
  /** @param {{ request: Request }} param */
  handlerDidError: async ({ request }) => {
    return fetch(request);
  },

  // Range requests are answered from the cached track. An opaque copy cannot be read, so it is
  // handed over whole, which a media element accepts.
  /** @param {{ request: Request, cachedResponse?: Response }} param */
  cachedResponseWillBeUsed: async ({ request, cachedResponse }) => {
    const range = request.headers.get('range');
    if (!cachedResponse || !range || cachedResponse.status !== 200) {
      return cachedResponse;
    }
    const blob = await cachedResponse.blob();
    const size = blob.size;
    const match = /^bytes=(\d*)-(\d*)$/.exec(range.trim());
    let start = -1;
    let end = -1;
    if (match && match[1] !== '') {
      start = Number(match[1]);
      end = match[2] === '' ? size - 1 : Math.min(Number(match[2]), size - 1);
    }
    else if (match && match[2] !== '') {
      start = Math.max(0, size - Number(match[2]));
      end = size - 1;
    }
    if (start < 0 || start >= size || start > end) {
      return new Response(null, { status: 416, statusText: 'Range Not Satisfiable', headers: { 'Content-Range': 'bytes */' + size } });
    }
    const headers = new Headers(cachedResponse.headers);
    headers.set('Content-Range', 'bytes ' + start + '-' + end + '/' + size);
    headers.set('Content-Length', String(end - start + 1));
    return new Response(blob.slice(start, end + 1), { status: 206, statusText: 'Partial Content', headers });
  },
};
