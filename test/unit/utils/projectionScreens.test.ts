import { describe, expect, it } from 'vitest'
import {
  closedProjection,
  expectedScreen,
  readProjectionState,
  screenLabel,
  type ProjectionState,
  type ScreenInfo,
} from '../../../app/utils/projectionScreens'

const laptop: ScreenInfo = { number: 1, connector: 'eDP-1', model: '', width: 1280, height: 720, operator: true }
const projector: ScreenInfo = { number: 2, connector: 'HDMI-1', model: '', width: 1920, height: 1080, operator: false }
const tv: ScreenInfo = { number: 3, connector: 'DP-2', model: 'Sala TV', width: 3840, height: 2160, operator: false }

describe('readProjectionState', () => {
  it.each<[string, unknown, ProjectionState]>([
    ['nothing', undefined, closedProjection()],
    ['a string', 'open', closedProjection()],
    ['a full answer', { open: true, monitor: 'HDMI-1', chosen: '', monitors: [laptop, projector] },
      { open: true, monitor: 'HDMI-1', chosen: '', monitors: [laptop, projector] }],
    ['open only when true', { open: 1, monitor: 7, monitors: 'x' }, closedProjection()],
    ['a monitor without connector is dropped', { open: false, monitors: [{ number: 1 }, projector] },
      { open: false, monitor: '', chosen: '', monitors: [projector] }],
    ['odd sizes become 0, operator only when true',
      { monitors: [{ number: 2.4, connector: 'X', width: -5, height: 'big', operator: 'yes' }] },
      { open: false, monitor: '', chosen: '', monitors: [{ number: 2, connector: 'X', model: '', width: 0, height: 0, operator: false }] }],
  ])('%s', (_name, value, expected) => {
    expect(readProjectionState(value)).toEqual(expected)
  })
})

describe('screenLabel', () => {
  it.each<[string, ScreenInfo, string]>([
    ['connector and size', projector, '2 · HDMI-1 · 1920 × 1080'],
    ['model before the connector', tv, '3 · Sala TV (DP-2) · 3840 × 2160'],
    ['model equal to the connector once', { ...projector, model: 'HDMI-1' }, '2 · HDMI-1 · 1920 × 1080'],
    ['no size when unknown', { ...projector, width: 0 }, '2 · HDMI-1'],
  ])('%s', (_name, screen, label) => {
    expect(screenLabel(screen)).toBe(label)
  })
})

describe('expectedScreen', () => {
  it.each<[string, ScreenInfo[], string, string | null]>([
    ['one monitor: an ordinary window', [laptop], '', null],
    ['the first that is not the operator\'s', [laptop, projector, tv], '', 'HDMI-1'],
    ['the chosen one', [laptop, projector, tv], 'DP-2', 'DP-2'],
    ['the chosen one even the operator\'s', [laptop, projector], 'eDP-1', 'eDP-1'],
    ['a choice not connected gives the default', [laptop, tv], 'HDMI-1', 'DP-2'],
  ])('%s', (_name, monitors, chosen, connector) => {
    expect(expectedScreen({ open: false, monitor: '', chosen, monitors })?.connector ?? null).toBe(connector)
  })
})
