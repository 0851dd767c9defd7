// The judge's report for a student, in headless Chromium: opened from disk
// as a student opens what they are handed, it passes axe-core's checks on
// a laptop and a phone, fits a phone's width, loads nothing, and its link
// replays the failing session in the one-file web page beside it.

import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";

import { axeViolations, launchChromium } from "./browsers.mjs";
import { fitsItsWidth, judgeFaultyWork, openFromDisk } from "./judged.mjs";
import { ROOT } from "./sessions.mjs";

let work;
let browser;
let report; // the judge's JSON for the one student

before(async () => {
  work = mkdtempSync(join(tmpdir(), "testqueue-report-"));
  // A student whose printout of the queue has no dash after its last element.
  const source = readFileSync(join(ROOT, "tests", "judge", "students", "student.c"), "utf8");
  writeFileSync(join(work, "queue.c"), `#define FAULT_ORDER_DASH_BETWEEN\n${source}`);
  judgeFaultyWork([
    "--html",
    join(work, "html"),
    "--json",
    join(work, "report.json"),
    join(work, "queue.c"),
  ]);
  report = JSON.parse(readFileSync(join(work, "report.json"), "utf8")).programs[0];
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

const openReport = (width, height, scheme) =>
  openFromDisk(browser, join(work, "html", "queue.c.html"), width, height, scheme);

for (const [width, height, scheme] of [
  [1280, 800, "light"],
  [390, 844, "light"],
  [390, 844, "dark"],
]) {
  test(`axe-core finds no violation, ${width} pixels wide, ${scheme} scheme`, async () => {
    const { page, requests, url } = await openReport(width, height, scheme);
    assert.deepEqual(requests, [url], "the report loads nothing more");
    assert.deepEqual(await axeViolations(page), []);
    assert.ok(await fitsItsWidth(page), `wider than ${width} pixels`);
    await page.close();
  });
}

test("draws the failed behaviour's session round by round, the wrong byte marked", async () => {
  const { page } = await openReport(1280, 800);
  const section = await page.$("section[aria-labelledby=print-queue]");
  assert.ok(section, "a section for print-queue");
  const example = report.behaviours.find((b) => b.id === "print-queue").counterexample;
  const rounds = await section.$$eval("[data-round]", (r) => r.map((e) => e.dataset.round));
  assert.equal(rounds.length, example.step);
  assert.equal(await section.$$eval("[data-round] [data-slot]", (s) => s.length), 5 * example.step);
  // The program wrote a line end where a dash was due.
  assert.equal(await section.$eval("mark", (m) => m.textContent), "\u23ce\n");
  await page.close();
});

test("its link replays the session in the one-file page", async () => {
  const { page } = await openReport(1280, 800);
  const link = await page.$eval("section[aria-labelledby=print-queue] a", (a) => a.href);
  assert.match(link, /TestQueue\.html#step=\d+&input=/);
  await page.goto(link);
  await page.waitForSelector("body[data-ready=true]");
  await page.waitForFunction(() => !document.body.dataset.busy);
  const example = report.behaviours.find((b) => b.id === "print-queue").counterexample;
  assert.equal(await page.$eval("#output", (e) => e.textContent), example.expected);
  await page.close();
});
