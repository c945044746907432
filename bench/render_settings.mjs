// The drawing settings every start-up benchmark measures, each for the app (its bench builds, see
// levers.cpp) and for the baseline window alike.
//   default           the web view's default hardware acceleration policy
//   acceleration off  the policy NEVER: no compositing, pages painted on the CPU
//   CPU painting      the default policy with WebKit's Skia painting on the CPU
//                     (WEBKIT_SKIA_ENABLE_CPU_RENDERING), compositing still on GL

export const RENDER_SETTINGS = [
  { name: 'default', appEnv: {}, baselineArgs: ['--acceleration', 'default'], baselineEnv: {} },
  {
    name: 'acceleration off',
    appEnv: { QUARROW_BENCH_ACCELERATION: 'never' },
    baselineArgs: ['--acceleration', 'never'],
    baselineEnv: {},
  },
  {
    name: 'CPU painting',
    appEnv: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' },
    baselineArgs: ['--acceleration', 'default'],
    baselineEnv: { WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' },
  },
];
