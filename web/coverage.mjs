// The native program under gcov, for the build of the code panel and for
// its tests: built once with -O0 --coverage, then run on any input, each
// run read back as the count of every line gcov counts, in the sources the
// panel shows.

import { spawnSync } from "node:child_process";
import { mkdirSync, readdirSync, rmSync } from "node:fs";
import { basename, join } from "node:path";

// The sources the panel shows: the queue, the menu and the element.
export const SHOWN_SOURCES = ["ch6_QArray1.cpp", "TestQueueMenu.cpp", "TStoixeioyOuras.cpp"];

const CONSOLE_SOURCES = [
  "ConsoleSession.cpp",
  "ConsoleStreams.cpp",
  process.platform === "win32" ? "ConsolePlatformWindows.cpp" : "ConsolePlatformPosix.cpp",
];

function check(result, what) {
  if (result.error) throw new Error(`${what}: ${result.error.message}`);
  if (result.status !== 0)
    throw new Error(`${what} failed with status ${result.status}: ${result.stderr}`);
  return result;
}

// root: the project's folder; folder: where the program and its counts
// go. Returns the program, whose run(input) gives, for each shown source,
// a Map from line number to count, and whose functions() gives each shown
// source's functions as gcov names them.
export function coverageProgram({ root, folder, compiler = "g++", gcov = "gcov" }) {
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  const src = join(root, "src");
  const sources = [
    ...readdirSync(src)
      .filter((name) => name.endsWith(".cpp"))
      .map((name) => join(src, name)),
    ...CONSOLE_SOURCES.map((name) => join(root, "console", name)),
  ];
  const program = join(folder, "TestQueue-coverage");
  check(
    spawnSync(compiler, [
      "-std=c++17",
      "-O0",
      "--coverage",
      `-I${src}`,
      `-I${join(root, "console")}`,
      ...sources,
      "-o",
      program,
    ]),
    `${compiler} --coverage`,
  );
  const notes = readdirSync(folder).filter((name) => name.endsWith(".gcno"));

  function report(input) {
    for (const name of readdirSync(folder)) if (name.endsWith(".gcda")) rmSync(join(folder, name));
    check(spawnSync(program, [], { input, maxBuffer: 1 << 30 }), "the coverage program");
    const result = check(
      spawnSync(gcov, ["--json-format", "--stdout", ...notes], {
        cwd: folder,
        maxBuffer: 1 << 30,
      }),
      gcov,
    );
    const files = new Map();
    for (const line of result.stdout.toString().split("\n"))
      if (line.trim())
        for (const file of JSON.parse(line).files) {
          const name = basename(file.file);
          if (SHOWN_SOURCES.includes(name) && !files.has(name)) files.set(name, file);
        }
    return files;
  }

  return {
    run(input) {
      const counts = new Map();
      for (const [name, file] of report(input))
        counts.set(name, new Map(file.lines.map((line) => [line.line_number, line.count])));
      return counts;
    },
    // Each shown source's functions: the name as the code spells it, whether
    // it is the module's own (in an anonymous namespace), and its lines.
    functions() {
      const functions = new Map();
      for (const [name, file] of report(new Uint8Array(0)))
        functions.set(
          name,
          file.functions.map((f) => ({
            name: f.demangled_name.replace(/^\(anonymous namespace\)::/, "").replace(/\(.*$/, ""),
            local: f.demangled_name.startsWith("(anonymous namespace)::"),
            start: f.start_line,
            end: f.end_line,
          })),
        );
      return functions;
    },
  };
}
