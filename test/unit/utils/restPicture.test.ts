import { describe, expect, it } from 'vitest'
import { wallSize } from '../../../app/utils/restPicture'

describe('the church\'s picture on the wall', () => {
  it.each([
    ['a phone photo is brought down to the wall, its shape kept', 4032, 3024, { width: 1440, height: 1080 }],
    ['a wide banner fills the width', 3840, 1080, { width: 1920, height: 540 }],
    ['a 4K screen picture', 3840, 2160, { width: 1920, height: 1080 }],
    ['a small logo stays its size', 600, 400, { width: 600, height: 400 }],
  ])('%s', (_name, width, height, size) => {
    expect(wallSize(width, height)).toEqual(size)
  })
})
