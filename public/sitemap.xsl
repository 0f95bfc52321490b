<?xml version="1.0" encoding="UTF-8"?>
<!-- Shows sitemap.xml as a page when a person opens it in a browser; crawlers ignore it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
  xmlns:s="http://www.sitemaps.org/schemas/sitemap/0.9">
  <xsl:output method="html" encoding="UTF-8" indent="yes"/>
  <xsl:template match="/">
    <html lang="es">
      <head>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <meta name="robots" content="noindex"/>
        <title>Mapa del sitio | Orvela Zorvana</title>
        <style>
          body { margin: 0; padding: 2rem 1rem; background: #070a12; color: #e2e8f0; font: 16px/1.5 system-ui, sans-serif; }
          main { max-width: 48rem; margin: 0 auto; }
          h1 { margin: 0 0 .25rem; color: #19e8cd; font-size: 1.75rem; }
          p { margin: 0 0 1.5rem; color: #94a3b8; }
          ol { margin: 0; padding-left: 3.5rem; }
          li { padding: .15rem 0; }
          li::marker { color: #64748b; }
          a { color: #e2e8f0; text-decoration: none; word-break: break-all; }
          a:hover, a:focus-visible { color: #19e8cd; text-decoration: underline; }
        </style>
      </head>
      <body>
        <main>
          <h1>Mapa del sitio</h1>
          <p><xsl:value-of select="count(s:urlset/s:url)"/> páginas de Orvela Zorvana.</p>
          <ol>
            <xsl:for-each select="s:urlset/s:url">
              <li><a href="{s:loc}"><xsl:value-of select="s:loc"/></a></li>
            </xsl:for-each>
          </ol>
        </main>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
