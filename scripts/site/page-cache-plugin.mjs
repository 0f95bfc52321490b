// Workbox plugin for pages and page data cached as they are visited.
// The worker is generated from this source text: the functions must not use outside names,
// and every statement ends with ";" because the generator joins the lines into one.

export const pageFallbackPlugin = {
  // Offline, a page never visited gets the app shell (the precached root page), whose router
  // draws the page from the catalogue or shows the error view.
  handlerDidError: async () => {
    return (await caches.match('/', { ignoreSearch: true })) || Response.error();
  },
};
