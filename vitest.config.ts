import { defineConfig } from 'vitest/config'
import { defineVitestProject } from '@nuxt/test-utils/config'

// Two projects: pure logic in plain Node, and code that needs the Nuxt runtime.
export default defineConfig({
  test: {
    projects: [
      {
        test: {
          name: 'unit',
          include: ['test/unit/**/*.test.ts'],
          exclude: ['test/unit/nuxt/**'],
          environment: 'node',
        },
      },
      await defineVitestProject({
        test: {
          name: 'nuxt',
          include: ['test/unit/nuxt/**/*.test.ts'],
          environment: 'nuxt',
          hookTimeout: 60_000,
          testTimeout: 30_000,
        },
      }),
    ],
  },
})
