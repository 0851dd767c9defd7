// The judge's HTML reports, made and opened as their readers get them:
// the judge run on faulty work (so exit status 1), and a report opened from
// disk in Chromium at a size and a colour scheme, with every address it
// asked for.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { ROOT, SINGLE_FILE } from "./sessions.mjs";

const JUDGE =
  process.env.TESTQUEUE_JUDGE ?? join(ROOT, "build-web", "native", "judge", "testqueue-judge");

// Runs the judge on faulty work with the one-file page beside the HTML.
export function judgeFaultyWork(args) {
  try {
    execFileSync(JUDGE, ["--random", "40", "--web-page", SINGLE_FILE, ...args]);
    assert.fail("the judge passed faulty work");
  } catch (error) {
    assert.equal(error.status, 1, `${error.stdout}${error.stderr}`);
  }
}

export async function openFromDisk(browser, path, width, height, scheme = "light") {
  const page = await browser.newPage();
  const requests = [];
  page.on("request", (r) => requests.push(r.url()));
  await page.setViewport({ width, height });
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  const url = pathToFileURL(path).href;
  await page.goto(url);
  return { page, requests, url };
}

export const fitsItsWidth = (page) =>
  page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
