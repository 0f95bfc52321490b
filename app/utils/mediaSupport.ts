// What the desktop program's player can use on this machine, as the host finds it in GStreamer:
// a sound output, an MP3 decoder.

export interface MediaSupport {
  audioOutput: boolean
  mp3: boolean
}
