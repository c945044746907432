#!/usr/bin/env bash
# A configure without a build type or options compiles the window shell without developer tools
# and without automation: what a packager who forgets the build type would ship. The shell's own
# compile command preprocesses it, so any way of switching them on (a define, a missing NDEBUG) shows.
set -euo pipefail
source_dir=$1
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DQUARROW_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target quarrow_command >/dev/null
node - "$build_dir" <<'SCRIPT'
const { readFileSync } = require('node:fs');
const { execSync } = require('node:child_process');
const buildDir = process.argv[2];
const commands = JSON.parse(readFileSync(`${buildDir}/compile_commands.json`, 'utf8'));
const shell = commands.find((entry) => entry.file.endsWith('host/shell/shell_window.cpp'));
if (!shell) throw new Error('no compile command for the window shell');
const preprocess = shell.command.replace(/ -o \S+/, ' -o -').replace(/ -c /, ' -E -P ');
const source = execSync(preprocess, { cwd: shell.directory, maxBuffer: 256 << 20 }).toString();
const enabled = {
  'developer tools': /webkit_settings_set_enable_developer_extras\s*\(\s*settings\s*,/,
  automation: /webkit_web_context_set_automation_allowed\s*\(\s*context\s*,/,
};
for (const [what, call] of Object.entries(enabled)) {
  if (call.test(source)) throw new Error(`a default configure builds the window with ${what}`);
}
console.log('default configure: no developer tools, no automation');
SCRIPT
