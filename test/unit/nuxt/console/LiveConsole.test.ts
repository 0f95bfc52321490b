// The console's notice about this machine's sound: told while the live item has a recording, and
// not while it has none (a Bible passage, a song without one), whatever the machine lacks.
import { afterEach, describe, expect, it } from 'vitest'
import { defineComponent, h, ref, type PropType } from 'vue'
import { mountSuspended } from '@nuxt/test-utils/runtime'
import { UApp } from '#components'
import LiveConsole from '~/components/console/LiveConsole.vue'
import { useLiveStage } from '~/composables/useLiveStage'
import { useMediaSupport } from '~/composables/useMediaSupport'
import type { MediaSupport } from '~/utils/mediaSupport'
import { NO_MP3_TEXT, NO_OUTPUT_TEXT } from '~/utils/mediaSupport'
import type { PresentationItem } from '~/utils/presentationItem'
import { passageItem, passageRef, passageScreens } from '~/utils/passageItem'
import type { Song } from '~/utils/song'
import { songItem } from '~/utils/songItem'

const song = (recording: Song['recording']): Song => ({
  id: 'c0ffee',
  title: 'Dios es amor',
  author: '',
  copyright: '',
  parts: [{ name: 'v1', lines: ['Dios es amor'] }],
  order: ['v1'],
  timings: null,
  recording,
  createdAt: '',
  updatedAt: '',
})
const recording = { file: 'c0ffee.ogg', type: 'audio/ogg', name: 'dios.ogg', size: 1 }
const RV = { id: 'spaRV1909eb', abbreviation: 'RV1909', name: 'Reina Valera 1909', language: 'es', problem: null }
const john = [{ version: RV, verses: [{ book: 'John', chapter: 3, verse: 16, text: 'Porque de tal manera amó Dios al mundo' }] }]
const passage = passageItem(passageRef('John.3.16', [RV.id]), 'Juan 3:16', john, passageScreens(john, () => true))

// The live item's player as the console's live slot runs it: it lends the console its controls.
const LivePlayer = defineComponent({
  props: { item: { type: Object as PropType<PresentationItem>, required: true } },
  setup(props) {
    useLiveStage({
      item: () => props.item,
      rendition: () => 'cantado',
      audio: ref(null),
      displayTime: ref(0),
      duration: ref(0),
      playing: ref(false),
      ended: ref(false),
      loadError: ref(false),
      showLyrics: ref(true),
      seek: () => {},
      setPlaying: () => {},
      back: () => {},
      consoleLive: true,
    })
    return () => null
  },
})

const Console = defineComponent({
  props: { item: { type: Object as PropType<PresentationItem | null>, default: null } },
  setup: props => () => h(UApp, null, { default: () => [h(LiveConsole), props.item ? h(LivePlayer, { item: props.item }) : null] }),
})

let unmount: (() => void) | undefined
afterEach(() => {
  unmount?.()
  useMediaSupport().value = null
})

async function noticeWith(support: MediaSupport, item: PresentationItem | null) {
  useMediaSupport().value = support
  const wrapper = await mountSuspended(Console, { props: { item } })
  unmount = () => wrapper.unmount()
  const notice = wrapper.find('[data-testid=media-notice]')
  return notice.exists() ? notice.text() : null
}

const noOutput = { audioOutput: false, mp3: true }
const noDecoder = { audioOutput: true, mp3: false }

describe('the console\'s notice about the machine\'s sound', () => {
  it.each([
    ['a song with a recording, no sound output', noOutput, songItem(song(recording)), NO_OUTPUT_TEXT],
    ['a song with a recording, no MP3 decoder', noDecoder, songItem(song(recording)), NO_MP3_TEXT],
    ['a Bible passage, no sound output', noOutput, passage, null],
    ['a Bible passage, no MP3 decoder', noDecoder, passage, null],
    ['a song without a recording, no sound output', noOutput, songItem(song(null)), null],
    ['nothing live, no sound output', noOutput, null, null],
    ['a song with a recording on a machine that sounds', { audioOutput: true, mp3: true }, songItem(song(recording)), null],
  ] as const)('%s', async (_, support, item, expected) => {
    expect(await noticeWith(support, item)).toBe(expected)
  })
})
