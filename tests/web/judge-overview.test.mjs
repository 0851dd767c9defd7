// The judge's overview of a class, in headless Chromium: opened from disk
// as a teacher opens it, it passes axe-core's checks on a laptop and a
// phone in both schemes, fits a phone's width and a printed page, loads
// nothing, and draws the groups of shared mistakes that the JSON holds,
// each student linked to their report.

import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { axeViolations, launchChromium } from "./browsers.mjs";
import { fitsItsWidth, judgeFaultyWork, openFromDisk } from "./judged.mjs";
import { ROOT } from "./sessions.mjs";

let work;
let browser;
let report; // the judge's JSON for the class

// A JSON report's string is the name as the folder spells it, read as
// any JSON reader reads it (valid UTF-8 is itself), as the page shows it.
const text = (name) => name;

// Two students whose full test says full at three elements, each written
// another way; one whose full test is wrong otherwise; one who passes;
// one whose source does not compile.
const CLASS = {
  ana: "#define FAULT_FULL_AT_THREE\n",
  ben: "#define FAULT_FULL_COUNTS_ONE_MORE\n",
  "Γιώργος <b>": "#define FAULT_FULL_NO_MODULO\n",
  hal: "",
  ida: null,
};

before(async () => {
  work = mkdtempSync(join(tmpdir(), "testqueue-overview-"));
  const source = readFileSync(join(ROOT, "tests", "judge", "students", "student.c"), "utf8");
  for (const [name, macro] of Object.entries(CLASS)) {
    mkdirSync(join(work, "class", name), { recursive: true });
    writeFileSync(
      join(work, "class", name, "queue.c"),
      macro === null ? "int main(void) { return syntax error; }\n" : `${macro}${source}`,
    );
  }
  judgeFaultyWork([
    "--class",
    join(work, "class"),
    "--html",
    join(work, "html"),
    "--json",
    join(work, "report.json"),
  ]);
  report = JSON.parse(readFileSync(join(work, "report.json"), "utf8"));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

const openOverview = (width, height, scheme) =>
  openFromDisk(browser, join(work, "html", "index.html"), width, height, scheme);

for (const [width, height, scheme] of [
  [1280, 800, "light"],
  [1280, 800, "dark"],
  [390, 844, "light"],
  [390, 844, "dark"],
]) {
  test(`axe-core finds no violation, ${width} pixels wide, ${scheme} scheme`, async () => {
    const { page, requests, url } = await openOverview(width, height, scheme);
    assert.deepEqual(requests, [url], "the overview loads nothing more");
    assert.deepEqual(await axeViolations(page), []);
    assert.ok(await fitsItsWidth(page), `wider than ${width} pixels`);
    await page.close();
  });
}

test("prints within the page's width", async () => {
  const { page } = await openOverview(794, 1123);
  await page.emulateMediaType("print");
  assert.ok(await fitsItsWidth(page));
  await page.close();
});

test("draws the JSON's groups, largest first, each student linked to their report", async () => {
  const { page } = await openOverview(1280, 800);
  const drawn = await page.$$eval("section.group", (sections) =>
    sections.map((s) => ({
      behaviour: s.dataset.behaviour,
      name: s.querySelector("h3").textContent,
      students: [...s.querySelectorAll("a.student")].map((a) => a.textContent),
      reports: [...s.querySelectorAll("a.student")].map((a) => a.getAttribute("href")),
      rounds: s.querySelectorAll("[data-round]").length,
    })),
  );
  assert.deepEqual(
    drawn.map(({ behaviour, name, students }) => ({ behaviour, name, students })),
    report.groups.map(({ behaviour, name, students }) => ({
      behaviour,
      name,
      students: students.map(text),
    })),
  );
  const full = report.groups.find((g) => g.behaviour === "full-test" && g.students.length === 2);
  assert.deepEqual(full?.students, ["ana", "ben"]);
  for (const [g, group] of drawn.entries()) {
    assert.equal(group.rounds, report.groups[g].round, "rounds drawn up to the one charged");
    for (const href of group.reports) readFileSync(join(work, "html", href));
  }
  await page.close();
});

test("each group's link replays its session in the one-file page", async () => {
  const { page } = await openOverview(1280, 800);
  const link = await page.$eval("section.group a[href^='TestQueue.html']", (a) => a.href);
  await page.goto(link);
  await page.waitForSelector("body[data-ready=true]");
  await page.waitForFunction(() => !document.body.dataset.busy);
  assert.equal(
    await page.$eval("#output", (e) => e.textContent),
    report.groups[0].session.expected,
  );
  await page.close();
});

test("charts the scores and each behaviour's passes, and names who could not be judged", async () => {
  const { page } = await openOverview(1280, 800);
  const scores = await page.$$eval("[data-chart=scores] tbody tr", (rows) =>
    rows.map((r) => Number(r.cells[0].textContent.split(" ")[0])),
  );
  const counts = await page.$$eval("[data-chart=scores] tbody tr", (rows) =>
    rows.map((r) => Number(r.cells[0].nextElementSibling.textContent)),
  );
  const expected = scores.map(
    (s) => report.programs.filter((p) => Math.floor(p.score) === s).length,
  );
  assert.deepEqual(counts, expected);
  const passes = await page.$$eval("[data-chart=behaviours] tbody tr", (rows) =>
    rows.map((r) => [r.dataset.behaviour, r.cells[1].textContent]),
  );
  assert.deepEqual(
    passes.map(([id]) => id),
    report.programs[0].behaviours.filter((b) => b.sessions > 0).map((b) => b.id),
  );
  const judged = report.programs.filter((p) => !["error", "compile-error"].includes(p.verdict));
  for (const [id, text] of passes) {
    const passed = judged.filter((p) => p.behaviours.find((b) => b.id === id).passed).length;
    assert.equal(text, `${passed} of ${judged.length}`, id);
  }
  const notJudged = await page.$$eval("ul.not-judged li", (items) =>
    items.map((i) => i.textContent),
  );
  assert.deepEqual(notJudged, ["ida: compile-error, it does not compile"]);
  // A name is text, never markup.
  const names = await page.$$eval("[data-table=students] tbody th", (cells) =>
    cells.map((c) => c.textContent),
  );
  assert.deepEqual(
    names,
    report.programs.map((p) => text(p.name)),
  );
  await page.close();
});
