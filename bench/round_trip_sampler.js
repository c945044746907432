// Runs in the page (body of a WebDriver executeAsyncScript; arguments: calls, phases, done).
// Times sequential invoke('app:version') calls with performance.now(). WebKit floors that clock to a
// grain of 1 ms unless the page is cross-origin isolated, far coarser than one call, so each timed
// call starts at a chosen phase within a grain: the call starts `phase / phases` of a grain after a
// tick (a calibrated busy wait) and the number of ticks until it settles is recorded. Over all
// phases this gives the distribution of the call's duration at a resolution of grain / phases
// (equivalent-time sampling); bench/equivalent_time.mjs turns the records into quantiles.
// Also times `calls` back-to-back calls as a whole, for their mean.
const [calls, phases, done] = arguments;
const invoke = window.quarrowHost.invoke;
const now = () => performance.now();

// Busy-waits while the clock reads `from`, at most `limit` turns; returns the turns taken.
function spin(from, limit) {
  let turns = 0;
  while (turns < limit && now() === from) turns += 1;
  return turns;
}

// Waits for the next tick and returns the clock's reading just after it.
function nextTick() {
  spin(now(), Infinity);
  return now();
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Turns of `spin` per grain, and the grain, from `grains` whole grains. Each is measured as a timed
// call's wait is: right after a call has settled, when the page may still have work of its own.
async function calibrate(grains) {
  const turns = [];
  const steps = [];
  for (let i = 0; i < grains; i += 1) {
    await invoke('app:version');
    const tick = nextTick();
    turns.push(spin(tick, Infinity));
    steps.push(now() - tick);
  }
  return { turnsPerGrain: median(turns), grain: median(steps) };
}

async function backToBack() {
  const start = now();
  for (let i = 0; i < calls; i += 1) await invoke('app:version');
  return now() - start;
}

async function phased() {
  const records = [];
  let calibration = await calibrate(200);
  let restarts = 0;
  while (records.length < calls) {
    if (records.length % 500 === 0) calibration = await calibrate(25);
    const phase = records.length % phases;
    const tick = nextTick();
    spin(tick, Math.round((phase / phases) * calibration.turnsPerGrain));
    if (now() !== tick) {
      restarts += 1; // the grain ended during the wait: this phase again
      continue;
    }
    await invoke('app:version');
    records.push([phase, Math.round((now() - tick) / calibration.grain)]);
  }
  return { grain: calibration.grain, records, restarts };
}

(async () => {
  await backToBack(); // warm-up: compiled code paths on both sides
  const totalMs = await backToBack();
  const sampling = await phased();
  done({ calls, phases, backToBackMeanMs: totalMs / calls, ...sampling });
})().catch((error) => done({ error: String(error) }));
