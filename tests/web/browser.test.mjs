// The page in headless Chromium, typed at as a learner would: its exact
// output for every plain-text session file, the drawing at each step, the
// step control, the end of a session, pasting, narrow and zoomed windows,
// and that it asks for nothing but its own files.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import puppeteer from "puppeteer-core";

import { serve } from "../../web/serve.mjs";
import {
  ROOT,
  SITE,
  WRAP_AROUND_STEPS,
  isPlainText,
  linesOf,
  nativeWaitingOutput,
  sessionFiles,
} from "./sessions.mjs";

const SITE_FILES = [
  "/",
  "/index.html",
  "/style.css",
  "/app.js",
  "/testqueue.js",
  "/testqueue.wasm",
  "/favicon.svg",
];

// Chromium from CHROMIUM, or the first on PATH: never one downloaded.
function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`])
        .toString()
        .trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (set CHROMIUM)");
}

let server;
let origin;
let browser;
let profile;
const requests = [];

before(async () => {
  server = await serve(SITE, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = mkdtempSync(join(tmpdir(), "testqueue-chromium-"));
  const flags = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  // Chromium will not start as root inside its sandbox; users are not root.
  if (process.getuid?.() === 0) flags.push("--no-sandbox");
  browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: flags,
    userDataDir: profile,
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function openPage({ width = 1280, height = 900 } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  page.on("request", (request) => requests.push(request.url()));
  await page.goto(`${origin}/`);
  await page.waitForSelector("body[data-ready=true]");
  return page;
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);

// Types each line and presses Enter; a last part without a line end is
// typed and not sent. Stops when the session has ended.
async function typeSession(page, input) {
  const { lines, unsent } = linesOf(input);
  for (const line of lines) {
    if (await page.$eval("#line", (e) => e.disabled)) return;
    await page.type("#line", line);
    await page.keyboard.press("Enter");
  }
  if (unsent && !(await page.$eval("#line", (e) => e.disabled))) await page.type("#line", unsent);
}

async function drawing(page) {
  return page.evaluate(() => ({
    slots: [...document.querySelectorAll("[data-slot]")].map((e) => ({
      slot: Number(e.dataset.slot),
      value: e.textContent,
      inQueue: e.dataset.inQueue,
    })),
    front: document.querySelector('[data-marker="front"]').dataset.index,
    rear: document.querySelector('[data-marker="rear"]').dataset.index,
    frontCell: document.querySelector('[data-marker="front"]').parentElement.dataset.markersOf,
    rearCell: document.querySelector('[data-marker="rear"]').parentElement.dataset.markersOf,
    words: document.querySelector("#queue-words").textContent,
  }));
}

function assertDrawn(seen, want, where) {
  assert.deepEqual(
    seen.slots,
    want.slots.map((value, i) => ({
      slot: i,
      value: String(value),
      inQueue: String(want.inQueue[i]),
    })),
    where,
  );
  assert.equal(seen.front, String(want.front), where);
  assert.equal(seen.rear, String(want.rear), where);
  assert.equal(seen.frontCell, String(want.front), `${where}: front drawn under its slot`);
  assert.equal(seen.rearCell, String(want.rear), `${where}: rear drawn under its slot`);
  const count = want.inQueue.filter(Boolean).length;
  if (count === 0) assert.match(seen.words, /^Empty/, where);
  else if (count === 4) assert.match(seen.words, /^Full: 4 elements/, where);
  else assert.match(seen.words, new RegExp(`^${count} elements?`), where);
}

describe("typing every plain-text session file", () => {
  for (const session of sessionFiles().filter((s) => isPlainText(s.input))) {
    test(`${session.name}: #output is the native program's output`, async () => {
      const page = await openPage();
      await typeSession(page, session.input.toString("latin1"));
      assert.equal(await text(page, "#output"), await nativeWaitingOutput(session.input));
      await page.close();
    });
  }
});

describe("the wrap-around session", () => {
  let page;
  before(async () => {
    page = await openPage();
    const input = sessionFiles()
      .find((s) => s.name === "wrap_around")
      .input.toString("latin1");
    // Up to the insertion that wraps the rear around to slot 1 (choice 9,
    // its 15th line), then a picture of the page mid-session, then the rest.
    const lines = input.split("\n");
    await typeSession(page, lines.slice(0, 15).join("\n") + "\n");
    await page.screenshot({ path: join(ROOT, "build-web", "screenshot.png") });
    await typeSession(page, lines.slice(15).join("\n"));
  });
  after(() => page.close());

  test("the drawing and the markers at every step, stepping back and forth", async () => {
    const last = WRAP_AROUND_STEPS.length;
    assertDrawn(await drawing(page), WRAP_AROUND_STEPS[last - 1], `step ${last}`);
    for (let step = last - 1; step >= 1; step--) {
      await page.click("#previous");
      assertDrawn(await drawing(page), WRAP_AROUND_STEPS[step - 1], `step ${step}`);
    }
    await page.click("#previous");
    assertDrawn(
      await drawing(page),
      { front: 0, rear: 0, slots: [0, 0, 0, 0, 0], inQueue: Array(5).fill(false) },
      "step 0",
    );
    assert.equal(
      await page.$eval("#previous", (e) => e.disabled),
      true,
      "no step before the first",
    );
    for (let step = 1; step <= last; step++) {
      await page.click("#next");
      assertDrawn(await drawing(page), WRAP_AROUND_STEPS[step - 1], `step ${step}`);
    }
    assert.equal(await page.$eval("#next", (e) => e.disabled), true, "no step after the last");
  });

  test("the wrap-around itself: front 2, rear 1, slots 6 2 3 4 5, slot 1 left out", async () => {
    // By keyboard alone this time: focus the step buttons and press them.
    await page.focus("#previous");
    while (!(await page.$eval("#previous", (e) => e.disabled))) await page.keyboard.press("Enter");
    await page.focus("#next");
    for (let step = 1; step <= 9; step++) await page.keyboard.press("Space");
    const seen = await drawing(page);
    assert.deepEqual(
      seen.slots.map((s) => s.value),
      ["6", "2", "3", "4", "5"],
    );
    assert.equal(seen.slots[1].inQueue, "false");
    assert.equal(seen.front, "2");
    assert.equal(seen.rear, "1");
  });

  test("the session's end is told, and a new session starts afresh", async () => {
    assert.match(await text(page, "#status"), /The session has ended/);
    assert.equal(await page.$eval("#line", (e) => e.disabled), true);
    assert.equal(await page.$eval("#new-session", (e) => e.hidden), false);
    await page.focus("#new-session");
    await page.keyboard.press("Enter");
    assert.equal(await text(page, "#output"), "epilogh 0-6:");
    assert.equal(await text(page, "#console"), "epilogh 0-6:");
    assertDrawn(
      await drawing(page),
      { front: 0, rear: 0, slots: [0, 0, 0, 0, 0], inQueue: Array(5).fill(false) },
      "new session",
    );
    assert.equal(
      await page.$eval("#line", (e) => e.disabled || document.activeElement !== e),
      false,
    );
  });
});

test("the console reads like the terminal: each typed line after its prompt", async () => {
  const page = await openPage();
  await typeSession(page, "0\n3\n7\n");
  assert.equal(
    await text(page, "#console"),
    "epilogh 0-6:0\n... klhsh DhmiourgiaOura\nepilogh 0-6:3\nRead input:7\n7... eishx9ei to7\nepilogh 0-6:",
  );
  assert.equal(
    await text(page, "#output"),
    "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:Read input:7... eishx9ei to7\nepilogh 0-6:",
  );
  await page.close();
});

test("pasting several lines sends them all, and keeps an unfinished last one", async () => {
  const page = await openPage();
  await page.focus("#line");
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData("text/plain", "0\n3\n5\n3");
    document
      .querySelector("#line")
      .dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
      );
  });
  assert.equal(
    await text(page, "#output"),
    "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:Read input:5... eishx9ei to5\nepilogh 0-6:",
  );
  assert.equal(await page.$eval("#line", (e) => e.value), "3");
  await page.close();
});

test("readable on a phone and at 200% zoom: nothing wider than the window", async () => {
  for (const width of [320, 640]) {
    const page = await openPage({ width, height: 800 });
    await typeSession(page, "0\n3\n-2147483648\n3\n2147483647\n");
    const overflow = await page.evaluate(
      () => document.documentElement.scrollWidth - window.innerWidth,
    );
    assert.ok(overflow <= 0, `${width} px wide: ${overflow} px too wide`);
    await page.close();
  }
});

test("the page requests nothing but its own files", () => {
  assert.ok(requests.length > 0);
  for (const url of requests) {
    const parsed = new URL(url);
    assert.equal(parsed.origin, origin, url);
    assert.ok(SITE_FILES.includes(parsed.pathname), url);
  }
});
