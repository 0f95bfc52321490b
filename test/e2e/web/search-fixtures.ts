// A made-up catalogue of 613 hymns for the list page tests, served in place of
// /data/himnos.json so the tests do not depend on the texts of the real collection.
import { expect as baseExpect, type Page } from '@playwright/test'

// The test machines are shared and often busy: give the page time to hydrate and settle.
export const expect = baseExpect.configure({ timeout: 20_000 })

const OPENINGS = ['Alabanza', 'Canto', 'Gloria', 'Loor', 'Oración', 'Plegaria', 'Cántico']
const ENDINGS = ['de la mañana', 'del peregrino', 'al Rey', 'eterno', 'de esperanza', 'de la tarde',
  'celestial', 'del alma', 'de paz', 'de victoria', 'de la cruz']

/** Hymns whose texts the tests search for. */
const SPECIAL: Record<number, { title: string, lines: string[] }> = {
  12: { title: 'Gracia admirable', lines: ['Gracia admirable del Señor', 'que a un pecador salvó'] },
  23: { title: 'Salmo del pastor', lines: ['Jehová es mi pastor', 'nada me faltará'] },
  123: { title: 'Castillo fuerte es nuestro Dios', lines: ['Castillo fuerte es nuestro Dios', 'defensa y buen escudo'] },
  200: { title: 'Joya de zafiro', lines: ['Como un zafiro brilla', 'la luz de su verdad'] },
  321: { title: 'Salmo de alabanza', lines: ['Cantemos el salmo 23 con gozo', 'Castillo y refugio es el Señor'] },
}

function hymn(n: number) {
  const special = SPECIAL[n]
  const title = special?.title ?? `${OPENINGS[n % OPENINGS.length]} ${ENDINGS[n % ENDINGS.length]}`
  const lines = special?.lines ?? ['Cantemos con gozo al Señor', 'su nombre es digno de loor']
  return {
    id: n,
    number: n,
    title,
    mp3Url: `https://files.orvela.example/uc?export=download&id=${'A'.repeat(30)}${String(n).padStart(3, '0')}`,
    mp3UrlInstr: `https://files.orvela.example/uc?export=download&id=${'B'.repeat(30)}${String(n).padStart(3, '0')}`,
    mp3Filename: `${String(n).padStart(3, '0')} - Himno.mp3`,
    hasAcapella: n % 2 === 0,
    ...(n === 23 ? { bibleReference: 'Salmos 23:1' } : {}),
    verses: [
      { id: n * 10, number: 1, contents: [{ id: n * 10, content: lines.join('\r\n') }] },
      { id: n * 10 + 1, number: 0, contents: [{ id: n * 10 + 1, content: 'Aleluya, aleluya\r\na nuestro Rey' }] },
    ],
    sequence: [
      { id: n * 10, position: 1, timestamp: 5.5, verseId: n * 10, verseContentId: n * 10 },
      { id: n * 10 + 1, position: 2, timestamp: 20.25, verseId: n * 10 + 1, verseContentId: n * 10 + 1 },
    ],
    hasSrt: true,
  }
}

const CATALOGUE = {
  generatedAt: '2026-01-01T00:00:00.000Z',
  hymns: Array.from({ length: 613 }, (_, i) => hymn(i + 1)),
}

export function titleOf(n: number): string {
  return CATALOGUE.hymns[n - 1]!.title
}

/** Serve the made-up catalogue, and optionally a play history, to every page of the test. */
export async function useFixtureCatalogue(page: Page, recent?: unknown[]) {
  await page.route('**/data/himnos.json', route => route.fulfill({
    status: 200,
    contentType: 'application/json',
    body: JSON.stringify(CATALOGUE),
  }))
  if (recent) {
    await page.addInitScript((list) => {
      localStorage.setItem('orvela_recent_hymns_v1', JSON.stringify(list))
    }, recent)
  }
}

/** The list page, ready: the catalogue has arrived and the page runs (its first cards are in its HTML). */
export async function openList(page: Page) {
  const catalogue = page.waitForResponse('**/data/himnos.json')
  await page.goto('/online')
  await catalogue
  // Drawn only once the page runs in the browser: keys typed before that would be lost.
  await page.getByRole('button', { name: /^Modo de audio: / }).waitFor()
  await page.getByRole('list').filter({ has: page.locator('a[href^="/online/"]') }).first().waitFor()
}
