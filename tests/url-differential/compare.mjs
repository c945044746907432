// Differential test of the host's URL parser against Node's URL.
// Usage: node compare.mjs <path of url_probe>
// Builds a corpus (hand-picked cases plus seeded random combinations), runs the probe on it and
// compares every result with `new URL(input, base)`. Exits 1 listing the first differences.
import { spawnSync } from 'node:child_process';

const GENERATED_CASES = 4000;
const SEED = 0x5eed2024;
const SHOWN_DIFFERENCES = 20;
const FIELDS = ['href', 'origin', 'protocol', 'username', 'password', 'hostname', 'port', 'pathname', 'search', 'hash'];

// [input, base or null]
const HAND_PICKED = [
  ["\u0001 HTTP://Ex\tample.COM/a\nb\r \u001f", null],
  ["  https://h/a b  ", null],
  ["HtTpS://h", null],
  ["https:\\\\h\\a\\b", null],
  ["https:h/a", null],
  ["https:////h", null],
  ["sc:\\\\h\\a", null],
  ["Git+SSH://h/x", null],
  ["https://h:443/", null],
  ["http://h:0080/", null],
  ["ws://h:80", null],
  ["ftp://h:21/", null],
  ["https://h:80/", null],
  ["sc://h:80/", null],
  ["https://h:65535/", null],
  ["https://h:0/", null],
  ["http://h:/", null],
  ["https://h:65536/", null],
  ["https://h:99999999999999999999/", null],
  ["http://h:8a/", null],
  ["http://h:-1/", null],
  ["http://[::1]:x/", null],
  ["http://127.0.0.1/", null],
  ["http://0x7f.1/", null],
  ["http://0177.0.0.1/", null],
  ["http://2130706433/", null],
  ["http://1.2.3/", null],
  ["http://1.2/", null],
  ["http://0x/", null],
  ["http://0xffffffff/", null],
  ["http://1.2.3.4./", null],
  ["http://1.a/", null],
  ["http://256.0.0.1/", null],
  ["http://1.2.3.256/", null],
  ["http://1.2.3.4.5/", null],
  ["http://1.2.3.4.0/", null],
  ["http://4294967296/", null],
  ["http://09.1/", null],
  ["http://a.1/", null],
  ["http://1..2/", null],
  ["sc://1.2/", null],
  ["http://[0:0:0:0:0:0:0:1]/", null],
  ["http://[::]/", null],
  ["http://[FEDC:BA98::]/", null],
  ["http://[1:0:0:2:0:0:0:3]/", null],
  ["http://[0:0:1:0:0:2:0:0]/", null],
  ["http://[1:0:3:4:5:6:7:8]/", null],
  ["http://[0001:02:3:4:5:6:7:8]/", null],
  ["http://[::ffff:1.2.3.4]/", null],
  ["http://[1:2:3:4:5:6:1.2.3.4]/", null],
  ["sc://[::1]/", null],
  ["http://[1::2::3]/", null],
  ["http://[::1/", null],
  ["http://[1:2:3:4:5:6:7:8:9]/", null],
  ["http://[1:2:3:4:5:6:7]/", null],
  ["http://[12345::]/", null],
  ["http://[:1]/", null],
  ["http://[1:]/", null],
  ["http://[::1.2.3]/", null],
  ["http://[::01.2.3.4]/", null],
  ["http://[::256.0.0.1]/", null],
  ["http://[1:2:3:4:5:6:7:1.2.3.4]/", null],
  ["http://ex%61mple.COM/", null],
  ["http://a_b-c~/", null],
  ["http://a..b./", null],
  ["http://localhost/", null],
  ["http://a b/", null],
  ["http://a%20b/", null],
  ["http://a%25b/", null],
  ["http://a^b/", null],
  ["http://a<b/", null],
  ["http://a|b/", null],
  ["http://a%00b/", null],
  ["http://a%7Fb/", null],
  ["http://", null],
  ["http://user@/", null],
  ["http:///x", null],
  ["sc://A%20b/", null],
  ["sc://ü/", null],
  ["sc://a b/", null],
  ["sc://a^b/", null],
  ["sc://", null],
  ["sc:///x", null],
  ["http://ü.com/", null],
  ["http://%C3%BC.com/", null],
  ["http://xn--tda.com/", null],
  ["http://a.XN--tda/", null],
  ["http://ab--c/", null],
  ["https://user:pass@h/", null],
  ["https://us er:pa ss@h/", null],
  ["https://u:p:q@h/", null],
  ["https://a@b@h/", null],
  ["https://:@h/", null],
  ["https://@h/", null],
  ["https://:p@h/", null],
  ["https://u:@h/", null],
  ["https://a[b]^|;=é@h/", null],
  ["http://h/a/./b/../c", null],
  ["http://h/a/%2E/b/.%2e/c", null],
  ["http://h/a/%2e%2E/%2E./b", null],
  ["http://h/a/..", null],
  ["http://h/..", null],
  ["http://h/a/.", null],
  ["http://h/a/b/..?q", null],
  ["http://h/...", null],
  ["http://h/a\\.\\b", null],
  ["http://h/ \"<>`{}|^%zz%41", null],
  ["http://h/ü", null],
  ["http://h", null],
  ["http://h/?a b'\"<>`#f", null],
  ["sc://h/?a b'\"", null],
  ["http://h/?ü", null],
  ["http://h/#a b`\"<>#", null],
  ["http://h/?#", null],
  ["http://h?q", null],
  ["mailto:Someone@Example.com", null],
  ["data:,Hello World", null],
  ["javascript:alert(1)", null],
  ["sc:a\u0001bü?q r#f g", null],
  ["sc:", null],
  ["sc://h/a/../b", null],
  ["sc://h/..", null],
  ["sc://h", null],
  ["sc://h?q", null],
  ["sc:/a/b", null],
  ["sc:/.//p", null],
  ["sc:/..//p", null],
  ["sc://h/a\\b", null],
  ["file:///C|/x/../..", null],
  ["file://localhost/x", null],
  ["file://LOCALHOST/x", null],
  ["file://host/x", null],
  ["file://C:/x", null],
  ["file:x", null],
  ["file:", null],
  ["FILE:\\\\host\\share", null],
  ["file:///x:y/..", null],
  ["", null],
  ["   ", null],
  ["not a url", null],
  ["//h/x", null],
  ["/x", null],
  ["1http://h/", null],
  ["https:", null],
  ["https://", null],
  ["v1/auth/login", "https://h/api/"],
  ["v1/trading/snapshot?limit=5 x", "https://h/api/"],
  ["v1/{id}", "https://h/api/"],
  ["./x", "https://h/api/"],
  ["../x", "https://h/api/"],
  ["../../../x", "https://h/api/"],
  ["/v1", "https://h/api/"],
  ["//other/x", "https://h/api/"],
  ["\\\\other\\x", "https://h/api/"],
  ["https:x", "https://h/api/"],
  ["http:x", "https://h/api/"],
  ["?q", "https://h/api/"],
  ["#f", "https://h/api/"],
  ["", "https://h/api/"],
  ["\t \n", "https://h/api/"],
  ["c", "https://u:p@h:8443/a/b?q#f"],
  ["/c", "https://u:p@h:8443/a/b?q#f"],
  ["", "https://u:p@h:8443/a/b?q#f"],
  ["?r", "https://u:p@h:8443/a/b?q#f"],
  ["#g", "https://u:p@h:8443/a/b?q#f"],
  ["//g", "https://u:p@h:8443/a/b?q#f"],
  ["c", "sc://h/a/b"],
  ["..", "sc://h/a/b"],
  ["//g/c", "sc://h/a/b"],
  ["sc:c", "sc://h/a/b"],
  ["#f", "mailto:x?y"],
  ["y", "mailto:x?y"],
  ["?z", "mailto:x?y"],
  ["/y#f", "mailto:x?y"],
  ["/x", "file:///C:/dir/file"],
  ["..\\..\\x", "file:///C:/dir/file"],
  ["D|/x", "file:///C:/dir/file"],
  ["//host/x", "file:///C:/dir/file"],
  ["?q", "file:///C:/dir/file"],
  ["https://api.example.com", null],
  ["https://api.example.com/v2?x=1#frag", null],
  ["https://api.example.com/v2/", null],
  ["https://api.example.com/api/v2", null],
  ["https://api.example.com?x#y", null],
  ["https://api.example.com/?#", null],
  ["HTTPS://API.Example.COM/Api", null],
  ["https://api.example.com:443", null],
  ["https://api.example.com:8443/", null],
  ["https://127.0.0.1:8443", null],
  ["https://[::1]/", null],
  ["  https://api.example.com/v1\n", null],
  ["https:example.com", null],
  ["https:/example.com/a", null],
  ["https:\\\\example.com\\a", null],
  ["http://api.example.com", null],
  ["HTTP://api.example.com/", null],
  ["http://localhost:8080/", null],
  ["http://[::1]:8443/", null],
  ["wss://api.example.com/", null],
  ["ftp://api.example.com/", null],
  ["file:///etc/api", null],
  ["mailto:ops@example.com", null],
  ["data:,https://api.example.com", null],
  ["httpsx://api.example.com/", null],
  ["https+x://api.example.com/", null],
  ["//api.example.com/", null],
  ["/v1", null],
  ["https://exa mple.com/", null],
  ["https://api.example.com:99999/", null],
  ["https://[::1/", null],
  ["https://api.éxample.com/", null],
  ["HTTPS://API.Example.COM/Path", null],
  ["http://127.0.0.1:8080/", null],
  ["ftp://files.example.com/", null],
  ["https://user:pass@example.com/", null],
  ["https://example.com:443/", null],
  ["https://example.com:65536/", null],
  ["mailto:someone@example.com", null],
  ["data:,hello", null],
  ["v1/trading/snapshot?from=1 2", "https://h/api/"],
  ["/root", "https://h/api/"],
  ["../up", "https://h/api/v1/"],
  ["?q", "https://h/api/x?old#f"],
  ["#f", "https://h/api/x?old"],
  ["", "https://h/api/x?old#f"],
  ["#frag", "mailto:x"],
  ["x", "mailto:x"],
  ["http://a/b/./c/../d/%2e%2E/e", null],
  ["http://h/a b/ü?q r#s t", null],
  ["  \t http://h/\na\tb\r  ", null],
  ["http://ex%61mple.com/", null],
  ["file:///C|/dir/../..", null],
];

function mulberry32(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const random = mulberry32(SEED);
const pick = (list) => list[Math.floor(random() * list.length)];
const chance = (p) => random() < p;

const SCHEMES = ['http', 'HTTP', 'https', 'HtTpS', 'ws', 'wss', 'WSS', 'ftp', 'file', 'FILE', 'foo', 'sc', 'SC',
  'mailto', 'data', 'git+ssh', 'a.b-c', 'javascript'];
const SCHEME_SEPARATORS = ['://', '://', '://', ':', ':/', ':\\\\', ':///', ':\\/', ':/\\', '://///'];
const RELATIVE_PREFIXES = ['//', '/', '', '\\\\', '\\', '?', '#', './', '../', '///', '/\\'];
const CREDENTIALS = ['user@', 'user:pass@', 'u:p:q@', '@', ':@', 'a@b@', 'us%20er@', 'ü:ñ@', 'a b:c"d@', 'x:@',
  ':y@', '%40:%3A@', 'a[b]:^|@'];
const ASCII_HOSTS = ['example.com', 'EXAMPLE.Com', 'ex%61mple.com', 'a.b.c.', '127.0.0.1', '0x7f.1', '0177.0.0.1',
  '2130706433', '1.2.3', '1.2', '0x', '0X1.0', '256.0.0.1', '1.2.3.256', '1.2.3.4.5', '0.0.0.0.0', '4294967295',
  '4294967296', '0xffffffff', '0x100000000', '09.1', '1.2.3.4.', '1..2', 'a.1', 'a.0x1', '1.a',
  '00000000000000000001.2',
  '[::1]', '[1:0::]', '[0:0:0:0:0:0:0:1]', '[::ffff:1.2.3.4]', '[::ffff:192.168.0.256]', '[1:2:3:4:5:6:7:8]',
  '[1:2:3:4:5:6:7:8:9]', '[::1', '[1::2::3]', '[FEDC:BA98::]', '[1:0:0:2:0:0:0:3]', '[0:0:1:0:0:2:0:0]', '[::]',
  '[1:2:3:4:5:6:1.2.3.4]', '[::1.2.3]', '[::01.2.3.4]', '[:1]', '[1:]', '[12345::]', 'a b', 'a%20b', 'a<b', 'a^b',
  'a|b', 'a%b', '%41', '%2e', 'localhost', 'LOCALHOST', '', 'a..b', '.', '..', 'h_o-st~', 'a*b', "a$b!'()+,;=",
  '-x-.y', '%zz', 'a%00b', '[v1.x]', 'a\u007fb', 'ab--c', 'a\u0001b', 'C:', 'c|'];
// Hosts that need IDNA: refused by the parser on purpose.
const IDN_HOSTS = ['ü.com', '%C3%BC.com', 'xn--nxasmq6b.com', 'ＥＸＡＭＰＬＥ.com', 'xn--ls8h', 'bücher.de'];
const PORTS = [':', ':80', ':443', ':0', ':65535', ':65536', ':0080', ':8a', ': 1', ':21', ':99999999999999', ':-1'];
const SEGMENTS = ['.', '..', '%2e', '%2E.', '.%2e', '%2e%2E', 'a', 'B', 'b c', 'ü', '%zz', '{x}', 'x^y', 'C:', 'c|',
  '', 'a`b', 'é%41', '"q"', "'", 'a<>b', '\u0000', 'x\u001fy', "~!$&()*+,;=:@", '[]', '|', 'localhost'];
const QUERIES = ['?', '?a=b', "?a b'c\"<>", '?ü', '?%zz&x=%41', '?`{}^|', '??', '?\u0001'];
const FRAGMENTS = ['#', '#x y`', '#ü', '#a#b', '#<"> {}', '#%20', '#\u007f'];
const WHITESPACE = ['\t', '\n', '\r'];
const EDGE_NOISE = [' ', '\u0000', '\u001f', '\t', ' \n ', '\u0008'];
const BASES = ['https://h/api/', 'http://u:p@h:8080/a/b?q#f', 'file:///C:/dir/file', 'file://host/share/x', 'file:///',
  'sc://h/a/b', 'sc:opaque', 'foo:/a/b', 'about:blank', 'data:,x', 'ws://h', 'non:/.//p', 'https://[::1]:444/x/y/',
  'https://1.2.3.4/a?b', 'HTTPS://h/a b/', 'not a url', 'file://localhost/c|/x'];

function generatePath() {
  let path = chance(0.7) ? '/' : '';
  const count = Math.floor(random() * 5);
  for (let i = 0; i < count; i++) {
    if (i > 0) path += chance(0.85) ? '/' : '\\';
    path += pick(SEGMENTS);
  }
  return path;
}

function insertAt(text, index, insertion) {
  return text.slice(0, index) + insertion + text.slice(index);
}

function generateCase() {
  let input = '';
  let idnHost = false;
  const relative = chance(0.25);
  input += relative ? pick(RELATIVE_PREFIXES) : pick(SCHEMES) + pick(SCHEME_SEPARATORS);
  if (chance(0.8)) {
    if (chance(0.25)) input += pick(CREDENTIALS);
    idnHost = chance(0.05);
    input += idnHost ? pick(IDN_HOSTS) : pick(ASCII_HOSTS);
    if (chance(0.3)) input += pick(PORTS);
  }
  input += generatePath();
  if (chance(0.3)) input += pick(QUERIES);
  if (chance(0.3)) input += pick(FRAGMENTS);
  if (chance(0.2)) {
    const count = 1 + Math.floor(random() * 3);
    for (let i = 0; i < count; i++) {
      input = insertAt(input, Math.floor(random() * (input.length + 1)), pick(WHITESPACE));
    }
  }
  if (chance(0.1)) input = pick(EDGE_NOISE) + input;
  if (chance(0.1)) input += pick(EDGE_NOISE);
  const base = chance(relative ? 0.9 : 0.4) ? pick(BASES) : null;
  return { input, base, idnHost };
}

function nodeResult(input, base) {
  try {
    const url = base === null ? new URL(input) : new URL(input, base);
    return Object.fromEntries(FIELDS.map((field) => [field, url[field]]));
  } catch {
    return { failure: true };
  }
}

// The parser's own input clean-up: trim C0 controls and spaces, drop tabs and newlines.
function cleanUp(input) {
  return input.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
}

function hasOpaquePath(href) {
  const url = new URL(href);
  return !href.slice(url.protocol.length).startsWith('/');
}

const SPECIAL_PROTOCOLS = new Set(['http:', 'https:', 'ws:', 'wss:', 'ftp:', 'file:']);

// The path part of a cleaned-up input: without scheme, authority, query and fragment.
function pathOf(cleaned) {
  let rest = cleaned.split(/[?#]/, 1)[0].replace(/^[a-z][a-z0-9+.-]*:/i, '');
  if (rest.startsWith('//')) {
    const slash = rest.indexOf('/', 2);
    rest = slash === -1 ? '' : rest.slice(slash);
  }
  return rest;
}

// Inserts "/" as the path of a serialised URL whose path is empty.
function withRootPath(result) {
  // The authority holds no raw '?' or '#', so the first one after the scheme ends the path.
  const afterScheme = result.href.slice(result.protocol.length);
  const tailStart = afterScheme.search(/[?#]/);
  const pathEnd = result.protocol.length + (tailStart === -1 ? afterScheme.length : tailStart);
  return { ...result, pathname: '/', href: `${result.href.slice(0, pathEnd)}/${result.href.slice(pathEnd)}` };
}

// Node 20 departs from the URL Standard in a few places. Returns the standard's result where it
// can be derived from Node's, null where it cannot (the input is then skipped), else `expected`.
function correctKnownNodeDepartures({ input, base }, expected) {
  if (expected.failure) return expected;
  const cleaned = cleanUp(input);
  const hasScheme = /^[a-z][a-z0-9+.-]*:/i.test(cleaned);
  const endsWithDoubleDot = /(^|\/)(\.|%2e){2}$/i.test(pathOf(cleaned));
  // A scheme-less input other than a bare fragment cannot be resolved against a base with an
  // opaque path ("sc:x"); Node resolves such inputs when they contain '#'.
  if (!hasScheme && base !== null && !cleaned.startsWith('#') && hasOpaquePath(new URL(base).href)) {
    return { failure: true };
  }
  // A trailing ".." that leaves a non-special path empty still leaves "/" ("sc://h/.." is
  // "sc://h/"); Node drops the path.
  if (!SPECIAL_PROTOCOLS.has(expected.protocol) && expected.pathname === '' && endsWithDoubleDot) {
    return withRootPath(expected);
  }
  // A drive letter is exactly two characters; Node also keeps a first file path segment such as
  // "x:y" from being removed by "..".
  if (expected.protocol === 'file:' && /^\/[a-z]:[^/]/i.test(expected.pathname) && /(\.|%2e){2}/i.test(cleaned)) {
    return null;
  }
  // The standard never leaves a "." or ".." segment in a hierarchical path; Node keeps some in
  // file URLs ("file://///a/./|").
  if (expected.pathname.startsWith('/') && /\/(\.|%2e){1,2}(\/|$)/i.test(expected.pathname)) return null;
  return expected;
}

function runProbe(probePath, corpus) {
  const stdin = corpus.map(({ input, base }) => `${JSON.stringify(input)}\t${JSON.stringify(base)}\n`).join('');
  const run = spawnSync(probePath, [], { input: stdin, encoding: 'utf8', maxBuffer: 1 << 28 });
  if (run.error || run.status !== 0) {
    throw new Error(`probe failed: ${run.error ?? run.stderr}`);
  }
  const lines = run.stdout.split('\n').filter((line) => line !== '');
  if (lines.length !== corpus.length) {
    throw new Error(`probe answered ${lines.length} of ${corpus.length} inputs`);
  }
  return lines.map((line) => JSON.parse(line));
}

function main() {
  const probePath = process.argv[2];
  if (!probePath) {
    console.error('usage: node compare.mjs <url_probe>');
    process.exit(2);
  }
  const corpus = HAND_PICKED.map(([input, base]) => ({ input, base, idnHost: false }));
  for (let i = 0; i < GENERATED_CASES; i++) corpus.push(generateCase());

  const probed = runProbe(probePath, corpus);
  const differences = [];
  const skipped = { idnHost: 0, nodeDeparture: 0 };
  corpus.forEach((entry, i) => {
    const expected = correctKnownNodeDepartures(entry, nodeResult(entry.input, entry.base));
    const actual = probed[i];
    if (expected === null) {
      skipped.nodeDeparture++;
      return;
    }
    // Hosts that need IDNA are refused by design; when the probe refused one, nothing to compare.
    const idnHost = entry.idnHost || /(^|\.)xn--/i.test(expected.hostname ?? '');
    if (idnHost && actual.failure && !expected.failure) {
      skipped.idnHost++;
      return;
    }
    if (JSON.stringify(expected, FIELDS.concat('failure')) !== JSON.stringify(actual, FIELDS.concat('failure'))) {
      differences.push({ ...entry, expected, actual });
    }
  });

  const succeeded = corpus.filter((_, i) => !probed[i].failure).length;
  console.log(`${corpus.length} inputs, ${succeeded} parsed by the probe, skipped: ${skipped.idnHost} IDNA hosts, ` +
    `${skipped.nodeDeparture} where Node departs from the standard; ${differences.length} differences`);
  for (const { input, base, expected, actual } of differences.slice(0, SHOWN_DIFFERENCES)) {
    console.log(`\ninput ${JSON.stringify(input)} base ${JSON.stringify(base)}`);
    console.log(`  node:  ${JSON.stringify(expected)}`);
    console.log(`  probe: ${JSON.stringify(actual)}`);
  }
  process.exit(differences.length === 0 ? 0 : 1);
}

main();
