// Reading JavaScriptCore heap snapshots (the inspector's `Heap.snapshot`, format version 3): nodes are
// flat runs of [id, size, class name index, flags], edges flat runs of [from id, to id, type index,
// name or index]. Node 0 is the root.

const NODE_FIELDS = 4;
const EDGE_FIELDS = 4;

/** The snapshot's nodes as objects: `{ id, size, className }`. */
export function nodesOf(snapshot) {
  const nodes = [];
  for (let at = 0; at < snapshot.nodes.length; at += NODE_FIELDS) {
    const [id, size, classIndex] = snapshot.nodes.slice(at, at + 3);
    nodes.push({ id, size, className: snapshot.nodeClassNames[classIndex] });
  }
  return nodes;
}

/** Live objects by class name: Map name -> `{ count, bytes }`. */
export function census(snapshot) {
  const byClass = new Map();
  for (const { size, className } of nodesOf(snapshot)) {
    const entry = byClass.get(className) ?? { count: 0, bytes: 0 };
    entry.count += 1;
    entry.bytes += size;
    byClass.set(className, entry);
  }
  return byClass;
}

/**
 * Classes whose live objects grew from `before` to `after` (two censuses), most bytes first:
 * `[{ className, count, bytes }]` with the changes.
 */
export function censusGrowth(before, after) {
  const grown = [];
  for (const [className, { count, bytes }] of after) {
    const earlier = before.get(className) ?? { count: 0, bytes: 0 };
    if (count > earlier.count || bytes > earlier.bytes) {
      grown.push({ className, count: count - earlier.count, bytes: bytes - earlier.bytes });
    }
  }
  return grown.sort((a, b) => b.bytes - a.bytes || b.count - a.count);
}

/**
 * The shortest chain of references from the root to the object `targetId`: `[{ className, edge }]`
 * from the root's first child to the object, where `edge` names the reference into each step
 * (a property name, `[index]`, or the edge's type). Empty when nothing reaches it.
 */
export function retainingPath(snapshot, targetId) {
  const classOf = new Map(nodesOf(snapshot).map((node) => [node.id, node.className]));
  const outgoing = new Map();
  for (let at = 0; at < snapshot.edges.length; at += EDGE_FIELDS) {
    const [from, to, typeIndex, nameOrIndex] = snapshot.edges.slice(at, at + EDGE_FIELDS);
    const type = snapshot.edgeTypes[typeIndex];
    const edge = type === 'Index' ? `[${nameOrIndex}]` : type === 'Internal' ? '(internal)' : snapshot.edgeNames[nameOrIndex];
    if (!outgoing.has(from)) outgoing.set(from, []);
    outgoing.get(from).push({ to, edge });
  }
  const cameFrom = new Map([[0, null]]);
  const queue = [0];
  for (let head = 0; head < queue.length && !cameFrom.has(targetId); head += 1) {
    const from = queue[head];
    for (const { to, edge } of outgoing.get(from) ?? []) {
      if (cameFrom.has(to)) continue;
      cameFrom.set(to, { from, edge });
      queue.push(to);
    }
  }
  if (!cameFrom.has(targetId)) return [];
  const path = [];
  for (let id = targetId; id !== 0; id = cameFrom.get(id).from) {
    path.unshift({ className: classOf.get(id), edge: cameFrom.get(id).edge });
  }
  return path;
}
