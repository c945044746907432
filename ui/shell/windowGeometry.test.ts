import { describe, expect, it } from 'vitest';
import type { MonitorInfo, PhysicalBounds } from '../common/hostRecords';
import { animationProgress, boundsAt, centredSignInBounds, collapseTarget, easeInOutQuint } from './windowGeometry';

const CARD: PhysicalBounds = { position: { x: 765, y: 375 }, size: { width: 390, height: 330 } };
const WORK_AREA: PhysicalBounds = { position: { x: 0, y: 32 }, size: { width: 1920, height: 1048 } };

function monitor(scaleFactor: number, x: number, y: number, width: number, height: number): MonitorInfo {
  return {
    name: 'Fake display',
    scaleFactor,
    position: { x: 0, y: 0 },
    size: { width, height },
    workArea: { position: { x, y }, size: { width, height } },
  };
}

describe('easeInOutQuint', () => {
  it.each([
    [0, 0],
    [0.25, 0.015625],
    [0.5, 0.5],
    [0.75, 0.984375],
    [0.9, 0.99984],
    [1, 1],
  ])('maps %f to %f', (t, eased) => {
    expect(easeInOutQuint(t)).toBeCloseTo(eased, 10);
  });
});

describe('animationProgress', () => {
  it.each([
    ['a frame stamped before the start', 1000, 990, 0],
    ['the start', 1000, 1000, 0],
    ['half way', 1000, 1560, 0.5],
    ['the end', 1000, 2120, 1],
    ['a late frame after the end', 1000, 2500, 1],
  ])('%s', (_case, start, frame, progress) => {
    expect(animationProgress(start, frame)).toBe(progress);
  });
});

describe('boundsAt', () => {
  it.each<[string, number, PhysicalBounds]>([
    ['the start', 0, CARD],
    ['the middle', 0.5, { position: { x: 383, y: 204 }, size: { width: 1155, height: 689 } }],
    ['an early step, rounded to whole pixels', 0.1, { position: { x: 765, y: 375 }, size: { width: 390, height: 330 } }],
    ['a step that moves by fractions', 0.2, { position: { x: 761, y: 373 }, size: { width: 398, height: 334 } }],
    ['the end, exactly on target', 1, WORK_AREA],
  ])('%s', (_case, progress, expected) => {
    const bounds = boundsAt(CARD, WORK_AREA, progress);
    expect(bounds).toEqual(expected);
    expect(Object.values({ ...bounds.position, ...bounds.size }).every(Number.isInteger)).toBe(true);
  });
});

describe('where a collapse goes', () => {
  it.each<[string, MonitorInfo, PhysicalBounds]>([
    ['scale 1', monitor(1, 0, 32, 1920, 1048), { position: { x: 765, y: 391 }, size: { width: 390, height: 330 } }],
    ['scale 1.25, fractional card', monitor(1.25, 0, 0, 1920, 1032), { position: { x: 716, y: 310 }, size: { width: 488, height: 413 } }],
    ['scale 2, second monitor', monitor(2, 3840, 50, 2560, 1390), { position: { x: 4730, y: 415 }, size: { width: 780, height: 660 } }],
  ])('the sign-in card centred in the work area (%s)', (_case, current, expected) => {
    expect(centredSignInBounds(current)).toEqual(expected);
  });

  it.each<[string, PhysicalBounds | null, MonitorInfo | null, PhysicalBounds | null]>([
    ['back to the bounds before the expansion, wherever the monitor is', CARD, monitor(2, 3840, 0, 2560, 1440), CARD],
    ['the centred card without earlier bounds', null, monitor(1, 0, 32, 1920, 1048), centredSignInBounds(monitor(1, 0, 32, 1920, 1048))],
    ['the earlier bounds without a monitor', CARD, null, CARD],
    ['nowhere with neither', null, null, null],
  ])('%s', (_case, compactBounds, current, expected) => {
    expect(collapseTarget(compactBounds, current)).toEqual(expected);
  });
});
