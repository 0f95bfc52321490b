// Timing samples of the UI benchmarks, and the rows they add to the benchmark table
// ($ORVELA_BENCH_ROWS, one JSON object per line) beside a reference timed in the same run.
import { appendFileSync } from 'node:fs'
import { performance } from 'node:perf_hooks'

export class Samples {
  readonly list: number[] = []
  constructor(readonly name: string) {}

  /** Wraps `fn` so that each call adds its duration (ms) to the samples. */
  timed(fn: () => void): () => void {
    return () => {
      const start = performance.now()
      fn()
      this.list.push(performance.now() - start)
    }
  }

  at(q: number): number {
    const sorted = this.list.slice().sort((a, b) => a - b)
    return sorted[Math.min(sorted.length - 1, Math.max(0, Math.ceil(sorted.length * q) - 1))] ?? Number.NaN
  }

  summary(): string {
    return `median ${this.at(0.5).toFixed(4)} ms  p95 ${this.at(0.95).toFixed(4)} ms  (${this.list.length} runs)  ${this.name}`
  }
}

/** One table row: `figure` against `reference`, both as medians of their own runs. */
export function recordRow(group: string, figure: Samples, reference: Samples, note?: string) {
  if (figure.list.length === 0 || reference.list.length === 0) return
  const row = {
    group,
    figure: figure.name,
    unit: 'ms',
    value: figure.at(0.5),
    p95: figure.at(0.95),
    runs: figure.list.length,
    reference: reference.name,
    refValue: reference.at(0.5),
    note,
  }
  if (process.env.ORVELA_BENCH_ROWS) appendFileSync(process.env.ORVELA_BENCH_ROWS, `${JSON.stringify(row)}\n`)
}
