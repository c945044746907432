// Heap snapshot reading: a census by class, its growth, and the shortest chain that keeps an object alive.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { census, censusGrowth, retainingPath } from './heap_snapshot.mjs';

// root(0) -> Window(1) -.cache-> Map(2) -[0]-> Snapshot(4)
//             Window(1) -.listeners-> Array(3) -[7]-> Function(5) -(internal)-> Snapshot(6)
// Snapshot(8) is reached by nothing.
const CLASSES = ['<root>', 'Window', 'Map', 'Array', 'Snapshot', 'Function'];
const node = (id, size, className) => [id, size, CLASSES.indexOf(className), 0];
const SNAPSHOT = {
  nodeClassNames: CLASSES,
  nodes: [node(0, 0, '<root>'), node(1, 100, 'Window'), node(2, 40, 'Map'), node(3, 30, 'Array'),
    node(4, 500, 'Snapshot'), node(5, 20, 'Function'), node(6, 700, 'Snapshot'), node(8, 900, 'Snapshot')].flat(),
  edgeTypes: ['Internal', 'Property', 'Index', 'Variable'],
  edgeNames: ['cache', 'listeners'],
  edges: [[0, 1, 0, 0], [1, 2, 1, 0], [2, 4, 2, 0], [1, 3, 1, 1], [3, 5, 2, 7], [5, 6, 0, 0]].flat(),
};

describe('census', () => {
  it('counts the objects and bytes of each class', () => {
    const byClass = census(SNAPSHOT);
    assert.deepEqual(byClass.get('Snapshot'), { count: 3, bytes: 2100 });
    assert.deepEqual(byClass.get('Window'), { count: 1, bytes: 100 });
  });

  it('lists the classes that grew, most bytes first, and leaves out the ones that did not', () => {
    const before = new Map([['<root>', { count: 1, bytes: 0 }], ['Snapshot', { count: 1, bytes: 500 }], ['Map', { count: 1, bytes: 40 }], ['Window', { count: 2, bytes: 200 }]]);
    assert.deepEqual(censusGrowth(before, census(SNAPSHOT)), [
      { className: 'Snapshot', count: 2, bytes: 1600 },
      { className: 'Array', count: 1, bytes: 30 },
      { className: 'Function', count: 1, bytes: 20 },
    ]);
  });
});

describe('retainingPath', () => {
  for (const [name, id, expected] of [
    ['through properties and an index', 4, [
      { className: 'Window', edge: '(internal)' }, { className: 'Map', edge: 'cache' }, { className: 'Snapshot', edge: '[0]' }]],
    ['through a closure', 6, [
      { className: 'Window', edge: '(internal)' }, { className: 'Array', edge: 'listeners' },
      { className: 'Function', edge: '[7]' }, { className: 'Snapshot', edge: '(internal)' }]],
    ['of an object nothing reaches', 8, []],
  ]) {
    it(`follows the chain ${name}`, () => {
      assert.deepEqual(retainingPath(SNAPSHOT, id), expected);
    });
  }
});
