// The whole sync session in Chromium: marking every word of a hymn whose refrain is sung
// three times while its track plays, previewing, downloading both files, and building the
// collection again with them in a copy of its sources.
import { dirname } from 'node:path'
import { readFileSync } from 'node:fs'
import { expect as baseExpect, test, type Download, type Page } from '@playwright/test'
import { parseSrt } from '../../../app/utils/srt'
import { loadCatalogue } from './fixtures/hymnPage'
import {
  audioPosition, blobUrls, expectedSequence, expectedSrt, recordInPage, serveTrack, shortChorusHymn, spaceTimes, sungWords,
} from './fixtures/sync/syncPage'
import { rebuildWith } from './fixtures/sync/roundTrip'

const expect = baseExpect.configure({ timeout: 20_000 })
test.describe.configure({ timeout: 240_000 })

async function download(page: Page, name: string): Promise<{ file: Download, text: string }> {
  const [file] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: `Descargar ${name}`, exact: true }).click(),
  ])
  return { file, text: readFileSync((await file.path())!, 'utf8') }
}

test('marking a hymn while it plays gives the two files, and they rebuild into the collection', async ({ page, request }) => {
  const catalogue = await loadCatalogue(request)
  const hymn = shortChorusHymn(catalogue)
  const words = sungWords(hymn)
  await recordInPage(page)
  await serveTrack(page, 40)
  await page.goto('/sincronizar')
  await page.getByPlaceholder('Buscar himno por número o título...').fill(String(hymn.number))
  await page.getByTestId('sync-picker-results').getByRole('button').first().click()
  await expect(page.getByTestId('sync-hymn')).toContainText(hymn.title)
  await expect.poll(async () => (await audioPosition(page)).duration).toBeGreaterThan(39)

  await page.keyboard.press('p')
  let last = 0.2
  for (const [i, word] of words.entries()) {
    // Each press comes once the track has moved on, so the marks increase even on a slow machine.
    await expect.poll(async () => (await audioPosition(page)).currentTime).toBeGreaterThan(last)
    if (i % 10 === 0) await expect(page.getByTestId('sync-current-word')).toHaveText(word.text)
    await page.keyboard.press('Space')
    last = (await spaceTimes(page)).at(-1)!
  }
  await expect(page.getByText('¡Listo! Todas las palabras marcadas.')).toBeVisible()
  expect((await audioPosition(page)).paused).toBe(false)

  const pressedAt = (await spaceTimes(page)).map(t => Math.round(t * 1000))
  expect(pressedAt).toHaveLength(words.length)
  const durationMs = Math.round((await audioPosition(page)).duration * 1000)

  await page.getByRole('button', { name: 'Vista previa' }).click()
  // The preview plays from the start: the highlight walks forward through the words.
  const highlighted = () => page.getByTestId('sync-preview').evaluate(el =>
    Number(el.querySelector('[aria-current="true"]')?.getAttribute('data-index') ?? -1))
  await expect.poll(highlighted, { timeout: 60_000 }).toBeGreaterThan(2)

  const srt = await download(page, `${hymn.number}.srt`)
  expect(srt.file.suggestedFilename()).toBe(`${hymn.number}.srt`)
  // A playing track's position moves between two reads in the same key press, by a few
  // milliseconds: the marks are the file's own, checked against the presses, and every
  // other byte of both files must follow from them.
  const marks = parseSrt(srt.text).map(c => Math.round(c.times.start * 1000))
  expect(marks).toHaveLength(words.length)
  marks.forEach((mark, i) => expect(Math.abs(mark - pressedAt[i]!), `word ${i + 1}`).toBeLessThanOrEqual(40))
  expect(srt.text).toBe(expectedSrt(words, marks, durationMs))
  const sequence = await download(page, `${hymn.number}.sequence.json`)
  expect(sequence.file.suggestedFilename()).toBe(`${hymn.number}.sequence.json`)
  expect(sequence.text).toBe(JSON.stringify(expectedSequence(words, marks), null, 2))
  // The refrain keeps its three entries with the catalogue's own ids and positions.
  expect(JSON.parse(sequence.text).map((e: { id: number, position: number }) => [e.id, e.position]))
    .toEqual(hymn.sequence.map(s => [s.id, s.position]))

  await page.getByText('Ver contenido generado').click()
  await expect(page.getByLabel('.srt')).toHaveValue(srt.text)
  await expect(page.getByLabel('sequence.json')).toHaveValue(sequence.text)

  const blobs = await blobUrls(page)
  expect(blobs.created).toHaveLength(2)
  expect(blobs.revoked).toEqual(blobs.created)

  // Back into the collection: only this hymn's timings change.
  const root = dirname(test.info().config.configFile!)
  const rebuilt = rebuildWith(root, hymn.number, { srt: srt.text, sequence: sequence.text })
  expect(rebuilt.errors).toEqual([])
  const after = rebuilt.after!.hymns
  const before = rebuilt.before.hymns
  const changed = after.filter((h, i) => JSON.stringify(h) !== JSON.stringify(before[i])).map(h => h.number)
  expect(changed).toEqual([hymn.number])
  const record = after.find(h => h.number === hymn.number)!
  expect(record.sequence).toEqual(JSON.parse(sequence.text))
  expect({ ...record, sequence: [] }).toEqual({ ...before.find(h => h.number === hymn.number)!, sequence: [] })
  // The hymn page reads the timing file back into the same words, at the marks.
  const cues = parseSrt(rebuilt.srt)
  expect(cues.map(c => c.text)).toEqual(sungWords(record).map(w => w.text))
  expect(cues.map(c => Math.round(c.times.start * 1000))).toEqual(marks)
  expect(cues.at(-1)!.times.end).toBeCloseTo(Math.max(durationMs, marks.at(-1)! + 800) / 1000, 3)
})
