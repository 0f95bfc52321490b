// Small seeded random source: the same seed always yields the same collection.

export function hashString(text) {
  let h = 2166136261
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i)
    h = Math.imul(h, 16777619)
  }
  return h >>> 0
}

export function createRng(seed) {
  let state = (typeof seed === 'number' ? seed : hashString(String(seed))) >>> 0
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0
    let t = state
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
  const int = (min, max) => min + Math.floor(next() * (max - min + 1))
  const pick = list => list[Math.floor(next() * list.length)]
  const chance = p => next() < p
  const weighted = (table) => {
    // table: [[value, weight], ...]
    const total = table.reduce((s, [, w]) => s + w, 0)
    let r = next() * total
    for (const [value, w] of table) {
      if ((r -= w) < 0) return value
    }
    return table[table.length - 1][0]
  }
  const shuffle = (list) => {
    const a = [...list]
    for (let i = a.length - 1; i > 0; i--) {
      const j = Math.floor(next() * (i + 1))
      ;[a[i], a[j]] = [a[j], a[i]]
    }
    return a
  }
  return { next, int, pick, chance, weighted, shuffle }
}
