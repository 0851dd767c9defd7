// Writes the web page's notices: LICENSE.txt, TestQueue's own licence, and
// THIRD-PARTY-NOTICES.txt, which names each library that the WebAssembly
// module really carries, from its link map, with the part of the library
// each piece comes from and the licence texts that the build machine's
// Debian packages give for them. A piece of wasi-libc says where it comes
// from by the source path its debug information keeps: cloudlibc (BSD
// 2-Clause, whose notice must go with every copy), musl (MIT), or
// wasi-libc's own. The same inputs always give the same bytes.
//
// usage: node web/notices.mjs LINK_MAP LLVM_AR PROJECT_FOLDER SITE_FOLDER

import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";

const [mapFile, llvmAr, project, site] = process.argv.slice(2);
if (!mapFile || !llvmAr || !project || !site) {
  console.error("usage: node notices.mjs LINK_MAP LLVM_AR PROJECT_FOLDER SITE_FOLDER");
  process.exit(2);
}

// archive path -> sorted member names, of every member the link kept.
function linkedMembers(map) {
  const members = new Map();
  for (const [, archive, member] of map.matchAll(/(\/[^\s()]+\.a)\(([^)]+)\)/g)) {
    if (!members.has(archive)) members.set(archive, new Set());
    members.get(archive).add(member);
  }
  return new Map([...members].sort().map(([archive, names]) => [archive, [...names].sort()]));
}

// The source a member of wasi-libc was compiled from, as its debug
// information names it.
function sourceOf(archive, member) {
  const bytes = execFileSync(llvmAr, ["p", archive, member], { maxBuffer: 1 << 26 }).toString(
    "latin1",
  );
  const found = bytes.match(/(?:libc-(?:bottom|top)-half|dlmalloc)\/[\w./+-]*?\.[cs]\b/);
  return found ? found[0] : null;
}

const WASI_PARTS = [
  { prefix: "libc-bottom-half/cloudlibc/", name: "cloudlibc, under the BSD 2-Clause licence" },
  { prefix: "libc-top-half/musl/", name: "musl, under the MIT licence" },
  { prefix: "", name: "wasi-libc's own code, under its licence (see its text below)" },
];

// Debian's package and copyright file for a file it installed.
function packageOf(file) {
  try {
    const owner = execFileSync("dpkg-query", ["-S", file], { stdio: ["ignore", "pipe", "ignore"] })
      .toString()
      .split(":")[0]
      .trim();
    const version = execFileSync("dpkg-query", ["-W", "-f=${Version}", owner]).toString().trim();
    return { owner, version, copyright: `/usr/share/doc/${owner}/copyright` };
  } catch {
    return null;
  }
}

function libraryOf(archive) {
  const name = basename(archive);
  if (name === "libc.a") return "wasi-libc, the C library for WebAssembly";
  if (name.startsWith("libc++")) return "libc++ and libc++abi, LLVM's C++ library";
  if (name.startsWith("libclang_rt.builtins")) return "compiler-rt's builtins, from LLVM";
  return null;
}

const members = linkedMembers(readFileSync(mapFile, "utf8"));
const lines = [];
const texts = new Map();
for (const [archive, names] of members) {
  const library = libraryOf(archive);
  if (library === null) continue; // the project's own
  const origin = packageOf(archive);
  lines.push(
    `- ${library}${origin ? ` (Debian package ${origin.owner} ${origin.version})` : ""}, ` +
      `from ${archive}:`,
  );
  if (basename(archive) === "libc.a") {
    const parts = WASI_PARTS.map(() => []);
    for (const member of names) {
      const source = sourceOf(archive, member);
      const part = WASI_PARTS.findIndex(({ prefix }) => (source ?? "").startsWith(prefix));
      parts[part].push(source ?? member);
    }
    WASI_PARTS.forEach(({ name }, index) => {
      if (parts[index].length > 0)
        lines.push(`  - from ${name}: ${parts[index].sort().join(", ")}`);
    });
  } else {
    lines.push(`  ${names.join(", ")}`);
  }
  if (origin) texts.set(origin.copyright, origin);
}

const notice = [
  "What the TestQueue web page carries of others' work",
  "===================================================",
  "",
  "TestQueue itself is under the MIT (Expat) licence: see LICENSE.txt. The",
  "page's WebAssembly module (testqueue.wasm, and the copy inside the page in",
  "one file) is linked with these parts of other libraries, as its link map",
  "names them:",
  "",
  ...lines,
  "",
  "The licence texts follow, as the Debian packages they were built from give",
  "them.",
];
// Each text once, under the names of every file that gives it; then the
// common licences that Debian's files only point at, which a copy made
// outside Debian must carry in full.
const byText = new Map();
for (const copyright of [...texts.keys()].sort()) {
  const text = existsSync(copyright)
    ? readFileSync(copyright, "utf8").trimEnd()
    : "not on the machine that built this; see the library's source.";
  byText.set(text, [...(byText.get(text) ?? []), copyright]);
}
const common = new Set();
for (const [text, files] of byText) {
  notice.push("", `==== ${files.join(", ")}`, "", text);
  for (const [path] of text.matchAll(/\/usr\/share\/common-licenses\/[\w.+-]*\w/g))
    common.add(path);
}
for (const path of [...common].sort()) {
  if (existsSync(path)) notice.push("", `==== ${path}`, "", readFileSync(path, "utf8").trimEnd());
}
writeFileSync(join(site, "THIRD-PARTY-NOTICES.txt"), `${notice.join("\n")}\n`);
writeFileSync(join(site, "LICENSE.txt"), readFileSync(join(project, "LICENSE")));
