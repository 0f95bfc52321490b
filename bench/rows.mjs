// Result rows shared by every benchmark: a figure, its same-run reference, and how many runs each
// median is taken from. Rows are appended as JSON lines to $ORVELA_BENCH_ROWS (the table builder
// reads them); without it they are printed, for a reader running one benchmark by hand.
import { appendFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'

export const median = v => [...v].sort((a, b) => a - b)[Math.floor((v.length - 1) / 2)]
export const p95 = (v) => {
  const s = [...v].sort((a, b) => a - b)
  return s[Math.min(s.length - 1, Math.ceil(s.length * 0.95) - 1)]
}

/**
 * @param {{ group: string, figure: string, value: number, unit: string, reference: string,
 *   refValue: number, runs: number, p95?: number, note?: string }} row
 */
export function record(row) {
  const line = JSON.stringify(row)
  if (process.env.ORVELA_BENCH_ROWS) appendFileSync(process.env.ORVELA_BENCH_ROWS, `${line}\n`)
  else console.log(line)
}

/** Writes the static page the minimal WebKitGTK reference loads into `dir`; returns its path. */
export function referencePage(dir) {
  const page = join(dir, 'index.html')
  writeFileSync(page, '<!doctype html><title>ref</title><h1>Referencia</h1>')
  return page
}
