// Cold start: from starting the process to the page's first bridge call reaching the host, and to
// the window's final look on screen (its last change before it holds still for 3 s, the app's
// entrance animation included), for the app (its cold start probe build) and for the baseline
// window, with each drawing setting (render_settings.mjs), and the baseline turning acceleration off
// only for a software GL renderer. Runs alternate between them, so that a change in the machine's
// load touches all of them alike.
// Usage: node cold_start.mjs <quarrow_cold_start_probe> <quarrow_baseline_window> [runs]

import { startBenchDesktop, SCREEN } from './bench_desktop.mjs';
import { startToFirstCall } from './first_call.mjs';
import { median, ratioToGoal } from './figures.mjs';
import { lastChangeBeforeStill } from './on_screen.mjs';
import { RENDER_SETTINGS } from './render_settings.mjs';
import { waitFor } from '../tests/support/wait.mjs';
import { windowGeometry } from '../tests/support/x11.mjs';

const [probe, baseline, runsArgument = '10'] = process.argv.slice(2);
if (!baseline) {
  console.error('usage: node cold_start.mjs <quarrow_cold_start_probe> <quarrow_baseline_window> [runs]');
  process.exit(2);
}
const runs = Number(runsArgument);
const COLD_START_GOAL = 1.1; // at most this many times the baseline's, same drawing setting

const BASELINE = { program: 'baseline', command: baseline, title: 'Baseline' };
const APP = { program: 'app', command: probe, title: 'Quarrow', args: [] };
const subjects = RENDER_SETTINGS.flatMap((setting) => [
  { ...BASELINE, setting: setting.name, args: setting.baselineArgs, env: setting.baselineEnv },
  { ...APP, setting: setting.name, env: setting.appEnv },
]).concat([{ ...BASELINE, setting: 'software GL off', args: ['--acceleration', 'software-off'], env: {} }]);

const desktop = await startBenchDesktop({ framebuffer: true });
try {
  const measure = async (subject) => {
    const started = await startToFirstCall(subject.command, subject.args, { ...desktop.env, ...subject.env });
    try {
      const window = await waitFor(`the ${subject.title} window`, async () => {
        const geometry = await windowGeometry(desktop.display, subject.title);
        return geometry?.viewable && geometry;
      });
      const { lastChangeNs, still } = await lastChangeBeforeStill(desktop.framebufferFolder, window);
      return { ...started, onScreenMs: Number(lastChangeNs - started.startNs) / 1e6, still };
    } finally {
      await started.program.stop();
    }
  };
  // The first start also starts the session's accessibility bus, which a desktop already runs.
  await measure(subjects[0]);
  const samples = new Map(subjects.map((subject) => [subject, []]));
  for (let run = 0; run < runs; run += 1) {
    for (const subject of subjects) samples.get(subject).push(await measure(subject));
  }

  const ms = (value) => `${value.toFixed(0)} ms`;
  const summary = (list, read) => {
    const values = list.map(read).sort((a, b) => a - b);
    return { median: median(values), min: values[0], max: values.at(-1) };
  };
  console.log(`${runs} runs each, screen ${SCREEN.width}x${SCREEN.height}; medians (min-max)`);
  const restless = subjects.filter((subject) => samples.get(subject).some((sample) => !sample.still));
  for (const subject of restless) {
    const count = samples.get(subject).filter((sample) => !sample.still).length;
    console.log(`${subject.program} ${subject.setting}: ${count} runs did not hold still on screen within 20 s`);
  }
  for (const [figure, read] of [['first bridge call', (s) => s.firstCallMs], ['final look on screen', (s) => s.onScreenMs]]) {
    console.log(`to the ${figure}:`);
    for (const { name } of RENDER_SETTINGS) {
      const of = (program) => samples.get(subjects.find((s) => s.setting === name && s.program === program));
      const base = summary(of('baseline'), read);
      const app = summary(of('app'), read);
      console.log(`  ${name.padEnd(16)} baseline ${ms(base.median)} (${ms(base.min)}-${ms(base.max)}),` +
        ` app ${ms(app.median)} (${ms(app.min)}-${ms(app.max)}): ${ratioToGoal(app.median / base.median, COLD_START_GOAL)}`);
    }
    const softwareOff = summary(samples.get(subjects.at(-1)), read);
    console.log(`  baseline turning acceleration off only for a software GL renderer ${ms(softwareOff.median)}` +
      ` (${ms(softwareOff.min)}-${ms(softwareOff.max)})`);
  }

  console.log('where the time goes, medians: start to navigation | from navigation: the page file served by the host,' +
    ' the document loaded, the script served by the host, the script\'s libraries run, the first render, the first call' +
    ' (- where the baseline has no such step)');
  for (const subject of subjects) {
    const list = samples.get(subject);
    const at = (read) => (list.every((s) => read(s) !== undefined) ? ms(summary(list, read).median) : '-');
    const served = (pattern) => (s) => {
      const path = Object.keys(s.servedMs ?? {}).find((name) => pattern.test(name));
      return path === undefined ? undefined : s.servedMs[path] - s.navigationStartMs;
    };
    console.log(`  ${subject.program.padEnd(8)} ${subject.setting.padEnd(16)}` +
      ` ${at((s) => s.navigationStartMs)} | ${at(served(/\.html$/))}, ${at((s) => s.timings.documentEndMs ?? s.timings.renderedMs)},` +
      ` ${at(served(/\.js$/))}, ${at((s) => s.timings.scriptRunMs)}, ${at((s) => s.timings.renderedMs)},` +
      ` ${at((s) => s.firstCallMs - s.navigationStartMs)}`);
  }
} finally {
  await desktop.stop();
}
