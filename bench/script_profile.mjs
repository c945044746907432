// JavaScriptCore's sampling profiler through the page's inspector (bench/web_inspector.mjs): where the
// page's script time goes, by function and by library or folder of ui/, the minified script's
// positions read back through its source map.

import { groupOf, SourceMapConsumer } from './script_sources.mjs';

/** Starts sampling; `stop()` answers the stack traces taken, each `{ stackFrames: [top first] }`. */
export async function startScriptProfile(inspector) {
  const complete = new Promise((resolve) => inspector.on('ScriptProfiler.trackingComplete', resolve));
  await inspector.send('ScriptProfiler.startTracking', { includeSamples: true });
  return {
    async stop() {
      await inspector.send('ScriptProfiler.stopTracking');
      return (await complete).samples?.stackTraces ?? [];
    },
  };
}

/**
 * Samples counted by the function on top of each stack (`self`; an engine built-in is named with
 * its caller) and by the group of the innermost frame with an address in each stack (`byGroup`:
 * a library or folder of the page's script, or another script by its file name), each most samples
 * first as `[name, samples]`. Frames of `scriptName` are read back through `map`.
 */
export function summarizeProfile(stackTraces, { scriptName, map }) {
  const consumer = new SourceMapConsumer(map);
  const describe = (frame) => {
    if (!frame.url) return { name: `${frame.name || '(anonymous)'} (built-in)`, group: null };
    if (!frame.url.endsWith(scriptName)) {
      const file = frame.url.split('/').pop();
      return { name: `${frame.name || '(anonymous)'} (${file})`, group: file };
    }
    const position = consumer.originalPositionFor({ line: frame.line, column: Math.max(0, frame.column - 1) });
    const where = position.source === null ? '?' : `${position.source.replace(/^.*?\bui\//, 'ui/')}:${position.line}`;
    return { name: `${position.name ?? frame.name ?? '(anonymous)'} ${where}`, group: groupOf(position.source) };
  };
  const self = new Map();
  const byGroup = new Map();
  const count = (tally, key) => tally.set(key, (tally.get(key) ?? 0) + 1);
  for (const { stackFrames } of stackTraces) {
    if (stackFrames.length === 0) continue;
    const frames = stackFrames.map(describe);
    const caller = frames.find((frame) => frame.group !== null);
    count(self, frames[0].group === null && caller ? `${frames[0].name} from ${caller.name}` : frames[0].name);
    count(byGroup, caller?.group ?? '(built-ins only)');
  }
  const sorted = (tally) => [...tally].sort((a, b) => b[1] - a[1]);
  return { samples: stackTraces.length, self: sorted(self), byGroup: sorted(byGroup) };
}
