// Lint rules: Nuxt's recommended set (written by the @nuxt/eslint module at `nuxt prepare`)
// with the house style switched on in nuxt.config.ts, plus the few choices below.
import withNuxt from './.nuxt/eslint.config.mjs'

export default withNuxt(
  {
    ignores: ['public/**', 'data/**', 'host/**', '.tools/**', 'build/**', 'test-results/**'],
  },
  {
    rules: {
      // A short tag keeps its attributes on its line; a tag that wraps puts one a line.
      'vue/max-attributes-per-line': ['warn', { singleline: { max: 6 }, multiline: { max: 1 } }],
      // `() => { done = true }` reads as one step; more than that gets lines of its own.
      '@stylistic/max-statements-per-line': ['error', { max: 2 }],
      // A union type that wraps keeps its "=" on the name's line, each member starting with "|".
      '@stylistic/operator-linebreak': ['error', 'before', { overrides: { '=': 'after' } }],
    },
  },
  {
    // The service-worker generator joins these files' lines into one: every statement needs its ";".
    files: ['scripts/site/audio-cache-plugin.mjs', 'scripts/site/page-cache-plugin.mjs'],
    rules: { '@stylistic/semi': ['error', 'always'] },
  },
)
