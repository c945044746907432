import { describe, expect, it } from 'vitest';
import { frameLook, type AppPhase } from './appPhase';

describe('frameLook', () => {
  it.each<[AppPhase, boolean, boolean]>([
    ['restoring', true, false],
    ['login', true, true],
    ['clearing-login', true, true],
    ['expanding', false, false],
    ['ready', false, false],
    ['clearing-app', false, false],
    ['collapsing', true, true],
  ])('%s: compact %s, edge lines %s', (phase, compact, edgeLines) => {
    const look = frameLook(phase);
    expect(['data-compact' in look, 'data-edge-lines' in look]).toEqual([compact, edgeLines]);
  });
});
