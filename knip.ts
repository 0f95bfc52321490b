// Dead-code check of the web half: files, exports and packages nothing reaches.
import type { KnipConfig } from 'knip'

export default {
  // Programs run by name (node <file>) from the Makefile, the shell scripts and the benches.
  entry: [
    'bench/*.mjs',
    'scripts/*.mjs',
    'scripts/data/*.mjs',
    'scripts/e2e/*.mjs',
    'scripts/site/screenshots.mjs',
    'test/e2e/desktop/*.test.mjs',
    // Started inside a network namespace by the companion's test and bench (ip netns exec).
    'test/e2e/desktop/companion/across-hosts.mjs',
    'bench/companion/inside.mjs',
  ],
  project: ['**/*.{ts,mts,mjs,vue}', '!host/**', '!public/**', '!data/**'],
  ignoreDependencies: [
    // Read by the icon module from its collection name ('lucide' in nuxt.config.ts).
    '@iconify-json/lucide',
    // The checker behind `nuxt typecheck`.
    'vue-tsc',
    // A Java program run from its package folder by scripts/test-all.sh.
    'vnu-jar',
    // Run from node_modules/.bin by bench/web.mjs.
    'lighthouse',
  ],
  // Debian programs (scripts/apt-packages.txt), not npm packages.
  ignoreBinaries: ['cmake', 'sox', 'lame', 'dbus-daemon', 'import', 'convert', 'mogrify', 'xwininfo', 'xprop', 'findmnt', 'pulseaudio', 'pactl', 'parec', 'xrandr', 'ip', 'sqlite3', 'tesseract', 'xdotool', 'imp2vs'],
} satisfies KnipConfig
