// The church's picture for the wall's rest view: any image the operator picks, drawn once at the
// wall's size (never larger than 1920 × 1080, its proportions kept) and kept as a JPEG data
// address, small enough for the browser's storage and for a message to the projection.

const WALL = { width: 1920, height: 1080 }
const QUALITY = 0.85

/** The size a picture of `width` × `height` is drawn at on the wall. */
export function wallSize(width: number, height: number): { width: number, height: number } {
  const scale = Math.min(1, WALL.width / width, WALL.height / height)
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) }
}

/** The picture of a chosen file, or null when the file is not an image the browser can read. */
export async function pictureFromFile(file: Blob): Promise<string | null> {
  let bitmap: ImageBitmap
  try {
    bitmap = await createImageBitmap(file)
  }
  catch {
    return null
  }
  const size = wallSize(bitmap.width, bitmap.height)
  const canvas = document.createElement('canvas')
  canvas.width = size.width
  canvas.height = size.height
  const ctx = canvas.getContext('2d')
  if (!ctx) return null
  ctx.fillStyle = '#000'
  ctx.fillRect(0, 0, size.width, size.height)
  ctx.drawImage(bitmap, 0, 0, size.width, size.height)
  bitmap.close()
  return canvas.toDataURL('image/jpeg', QUALITY)
}
