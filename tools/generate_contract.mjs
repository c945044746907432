#!/usr/bin/env node
// Turns contract/bridge.json, the one list of what the page may call on the host, into the host's
// argument records (C++) and the page's typed call map (TypeScript).
//
//   node tools/generate_contract.mjs --cpp <header>        writes the C++ header
//   node tools/generate_contract.mjs --ts <file>           writes the TypeScript module
//   node tools/generate_contract.mjs --check-ts <file>     fails when the file differs from the contract
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const contractPath = join(dirname(fileURLToPath(import.meta.url)), '..', 'contract', 'bridge.json');

// Argument type -> [ArgumentReader accessor, C++ member type, TypeScript type, optional].
const argumentTypes = {
  string: ['string', 'std::string', 'string', false],
  boolean: ['boolean', 'bool', 'boolean', false],
  number: ['number', 'double', 'number', false],
  integer: ['integer', 'std::int64_t', 'number', false],
  'optional number': ['optional_number', 'std::optional<double>', 'number | null', true],
  'optional integer': ['optional_integer', 'std::optional<std::int64_t>', 'number | null', true],
};

const fail = (message) => {
  process.stderr.write(`contract/bridge.json: ${message}\n`);
  process.exit(1);
};

function loadContract() {
  const contract = JSON.parse(readFileSync(contractPath, 'utf8'));
  const seen = new Set();
  for (const entry of [...contract.commands, ...contract.operations, ...contract.reserved]) {
    if (!/^([a-z]+:)?[a-z][a-z0-9_]*$/.test(entry.name)) fail(`${entry.name} is not a snake_case name`);
    if (seen.has(entry.name)) fail(`${entry.name} is listed twice`);
    seen.add(entry.name);
    for (const [key, type] of Object.entries(entry.args ?? {})) {
      if (!/^[a-z][A-Za-z0-9]*$/.test(key)) fail(`${entry.name}: argument ${key} is not camelCase`);
      const base = typeof type === 'string' ? type : type.type;
      if (!(base in argumentTypes)) fail(`${entry.name}: argument ${key} has the unknown type ${base}`);
    }
  }
  const { width, height } = contract.signInWindow ?? {};
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
    fail('signInWindow needs a positive integer width and height');
  }
  if (!/^https:\/\/[^\s"'\\]+$/.test(contract.chartAttributionUrl ?? '')) {
    fail('chartAttributionUrl needs an https address without blanks or quotes');
  }
  for (const event of contract.events) {
    if (!/^[a-z]+:[a-z][a-z0-9_]*$/.test(event.name)) fail(`event ${event.name} is not a prefixed snake_case name`);
  }
  return contract;
}

const argumentList = (entry) =>
  Object.entries(entry.args ?? {}).map(([key, type]) => {
    const spec = typeof type === 'string' ? { type } : type;
    const [accessor, cppType, tsType, optional] = argumentTypes[spec.type];
    return { key, accessor, cppType, tsType: spec.page ?? tsType, optional, member: snakeCase(key) };
  });

const snakeCase = (camel) => camel.replace(/[A-Z]/g, (letter) => `_${letter.toLowerCase()}`);
const pascalCase = (name) =>
  name
    .split(/[:_]/)
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join('');

const generatedNote = '// Generated from contract/bridge.json by tools/generate_contract.mjs; do not edit.';

function cppHeader(contract) {
  const records = [...contract.commands, ...contract.operations, ...contract.reserved].map((entry) => {
    const args = argumentList(entry);
    const type = pascalCase(entry.name);
    const members = args.map((arg) => `  ${arg.cppType} ${arg.member}{};\n`).join('');
    const decode = args.length
      ? `  static ${type} decode(const ArgumentReader& reader) {\n    ${type} decoded;\n` +
        args.map((arg) => `    decoded.${arg.member} = reader.${arg.accessor}("${arg.key}");\n`).join('') +
        '    return decoded;\n  }\n'
      : `  static ${type} decode(const ArgumentReader&) { return {}; }\n`;
    const commandError = entry.failure === 'CommandError';
    return `struct ${type} {\n  static constexpr std::string_view kName = "${entry.name}";\n` +
      `  static constexpr bool kFailsWithCommandError = ${commandError};\n${members}${decode}};\n`;
  });
  const grants = [...contract.commands, ...contract.operations, ...contract.reserved].map(
    (entry) => `    {"${entry.name}", "${entry.grant ?? ''}"},\n`,
  );
  const commandNames = contract.commands.map((entry) => `    "${entry.name}",\n`);
  const events = contract.events.map((event) => `inline constexpr std::string_view k${pascalCase(event.name)}Event = "${event.name}";\n`);
  return `${generatedNote}
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command/arguments.h"

namespace quarrow::contract {

// The window's size in logical pixels when it opens and while it shows the sign-in card.
inline constexpr int kSignInWindowWidth = ${contract.signInWindow.width};
inline constexpr int kSignInWindowHeight = ${contract.signInWindow.height};

// The one address a link in the page may open, in the desktop's browser.
inline constexpr std::string_view kChartAttributionUrl = "${contract.chartAttributionUrl}";

// Each call's arguments, decoded in the listed order by ArgumentReader, and whether its failure\n// value is a CommandError ({message, retryable}) rather than plain text.
${records.join('\n')}
// The commands, answered by the host's command table.
inline constexpr std::array<std::string_view, ${commandNames.length}> kCommandNames = {
${commandNames.join('')}};

// An operation the window \`main\` may call and the permission set that grants it ("" when it is
// granted by its own allow identifier).
struct Grant {
  std::string_view operation;
  std::string_view set;
};

inline constexpr std::array<Grant, ${grants.length}> kMainWindowGrants = {{
${grants.join('')}}};
${events.length ? `\n${events.join('')}` : ''}
}  // namespace quarrow::contract
`;
}

function tsModule(contract) {
  const recordNames = new Set();
  const typeText = (text) => {
    for (const name of text.match(/\b[A-Z][A-Za-z0-9]*\b/g) ?? []) recordNames.add(name);
    return text;
  };
  const callMap = (entries) =>
    entries
      .map((entry) => {
        const args = argumentList(entry);
        const argsType = args.length
          ? `{ ${args.map((arg) => `${arg.key}${arg.optional ? '?' : ''}: ${typeText(arg.tsType)}`).join('; ')} }`
          : 'undefined';
        const failure = typeText(entry.failure ?? 'string');
        return `  '${entry.name}': { args: ${argsType}; result: ${typeText(entry.result)}; failure: ${failure} };\n`;
      })
      .join('');
  const commands = callMap(contract.commands);
  const operations = callMap(contract.operations);
  const commandNames = contract.commands.map((entry) => `    "${entry.name}",\n`);
  const events = contract.events.map((event) => `  '${event.name}': ${typeText(event.payload)};\n`).join('');
  const imports = [...recordNames].sort();
  return `${generatedNote}
${imports.length ? `import type { ${imports.join(', ')} } from './hostRecords';\n` : ''}
/** The window's size in logical pixels when it opens and while it shows the sign-in card. */
export const SIGN_IN_WINDOW = { width: ${contract.signInWindow.width}, height: ${contract.signInWindow.height} } as const;

/** The one address a link in the page may open, in the desktop's browser: the chart component's maker. */
export const CHART_ATTRIBUTION_URL = '${contract.chartAttributionUrl}';

/** The host's commands: arguments, success value and failure value. */
export interface HostCommands {
${commands}}

/** Operations on the app and the page's own window, in physical pixels. */
export interface HostOperations {
${operations}}

/** Events the host sends to the page, by name, with their payloads. */
export interface HostEvents {
${events}}

export const hostCommandNames = [
${contract.commands.map((entry) => `  '${entry.name}',\n`).join('')}] as const satisfies readonly (keyof HostCommands)[];
`;
}

const [mode, target] = process.argv.slice(2);
const contract = loadContract();
if (mode === '--cpp' && target) {
  mkdirSync(dirname(target), { recursive: true });
  writeFileSync(target, cppHeader(contract));
} else if (mode === '--ts' && target) {
  writeFileSync(target, tsModule(contract));
} else if (mode === '--check-ts' && target) {
  let current = '';
  try {
    current = readFileSync(target, 'utf8');
  } catch {
    // a missing file differs
  }
  if (current !== tsModule(contract)) {
    fail(`${target} does not match the contract; run \`npm run contract\` in ui/`);
  }
} else {
  fail('usage: generate_contract.mjs --cpp <header> | --ts <file> | --check-ts <file>');
}
