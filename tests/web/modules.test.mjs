// The page's modules as a whole, under node: each says in its header what
// it owns, they import one another one way only, the site carries every
// one, and each is written so that the one-file page can bundle it.

import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { ROOT } from "./sessions.mjs";

const WEB = join(ROOT, "web");
const modules = readdirSync(WEB)
  .filter((name) => name.endsWith(".js"))
  .sort();
const source = (name) => readFileSync(join(WEB, name), "utf8");
// Made by the build (derive-code.mjs), not kept in web/.
const GENERATED = ["code.js"];
const importsOf = (name) =>
  [...source(name).matchAll(/^import\s*\{[^}]*\}\s*from\s*"\.\/([\w-]+\.js)";/gm)].map(
    ([, from]) => from,
  );

// The modules name by name that the page reaches from app.js.
function reachable(from, seen = new Set()) {
  if (seen.has(from) || GENERATED.includes(from)) return seen;
  seen.add(from);
  for (const next of importsOf(from)) reachable(next, seen);
  return seen;
}

// A circle of imports, as the names along it, or null.
function circle(graph) {
  const state = new Map(); // name -> "open" | "done"
  const path = [];
  const visit = (name) => {
    if (state.get(name) === "done") return null;
    if (state.get(name) === "open") return [...path.slice(path.indexOf(name)), name];
    state.set(name, "open");
    path.push(name);
    for (const next of graph.get(name) ?? []) {
      const found = visit(next);
      if (found) return found;
    }
    path.pop();
    state.set(name, "done");
    return null;
  };
  for (const name of graph.keys()) {
    const found = visit(name);
    if (found) return found;
  }
  return null;
}

describe("the page's modules", () => {
  test("every module app.js reaches is a file of the page, and the site copies it", () => {
    const cmake = readFileSync(join(WEB, "CMakeLists.txt"), "utf8").replace(/\s+/g, " ");
    const copied = cmake.match(/set\(page_files ([^)]*)\)/)[1].split(" ");
    for (const name of reachable("app.js")) {
      assert.ok(modules.includes(name), `${name} is imported but missing`);
      assert.ok(copied.includes(name), `${name} is not among the site's page_files`);
    }
  });

  test("no module imports app.js, and no imports go round in a circle", () => {
    const graph = new Map(modules.map((name) => [name, importsOf(name)]));
    for (const [name, imports] of graph) assert.ok(!imports.includes("app.js"), name);
    assert.equal(circle(graph), null);
  });

  test("finds a circle where there is one", () => {
    const graph = new Map([
      ["a.js", ["b.js"]],
      ["b.js", ["c.js"]],
      ["c.js", ["a.js"]],
    ]);
    assert.deepEqual(circle(graph), ["a.js", "b.js", "c.js", "a.js"]);
  });

  for (const name of [...reachable("app.js")].sort()) {
    test(`${name} opens with a header that says what it is`, () => {
      const head = source(name).split("\n");
      const comment = head.slice(
        0,
        head.findIndex((line) => !line.startsWith("//")),
      );
      assert.ok(comment.length >= 2, `${name} has no header comment`);
    });
    test(`${name} exports only declarations, which the one-file page can bundle`, () => {
      // build-single.mjs takes "export function|class|const|let NAME" only,
      // and a let would be handed over once, never again when it changes.
      const text = source(name);
      assert.doesNotMatch(text, /^export\s*\{/m);
      assert.doesNotMatch(text, /^export\s+default/m);
      assert.doesNotMatch(text, /^export\s+let\s/m);
      assert.doesNotMatch(text, /^import\s+(?!\{)/m);
    });
  }
});
