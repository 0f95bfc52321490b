// Timing samples of the UI benchmarks, and the rows they add to the benchmark table beside a
// reference timed in the same run.
import { performance } from 'node:perf_hooks'
import { median, p95, record } from '../../bench/rows.mjs'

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

  summary(): string {
    return `median ${median(this.list).toFixed(4)} ms  p95 ${p95(this.list).toFixed(4)} ms  (${this.list.length} runs)  ${this.name}`
  }
}

/** One table row: `figure` against `reference`, both as medians of their own runs. */
export function recordRow(group: string, figure: Samples, reference: Samples, note?: string) {
  if (figure.list.length === 0 || reference.list.length === 0) return
  record({
    group,
    figure: figure.name,
    unit: 'ms',
    value: median(figure.list),
    p95: p95(figure.list),
    runs: figure.list.length,
    reference: reference.name,
    refValue: median(reference.list),
    note,
  })
}
