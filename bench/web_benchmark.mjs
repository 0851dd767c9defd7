// The web page's benchmark, on the served site; each figure against its
// target. In headless Chromium:
// - pasting 10,000 lines of a scripted session, until the page has settled;
// - one line typed after those 10,000, until it is drawn;
// - the tab's peak memory after one line of a million letters (a million
//   rounds of the menu), with the console still scrolling to its last line;
// - pasting 100,000 lines against 10,000, side by side in turn: linear;
// - one step back at 100,000 lines, its work and layout: within a frame;
// - 1,000,000 lines: taken whole, or refused at once with the limit;
// - the tab's peak memory on a file of 50 MB;
// - a link that would inflate to 800 MiB: refused, the time until it says
//   so and the tab's peak memory.
// In Firefox and WebKit (on a virtual display: run under xvfb-run), the
// same pastes of 10,000 and 100,000 lines.
// Exits 1 when a target is missed.
//
// usage: node bench/web_benchmark.mjs SITE_FOLDER SESSION_OF_1000000_LINES

import { readFileSync, readdirSync } from "node:fs";

import { join } from "node:path";

import { writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";

import { firefoxEngine, launchChromium, webkitEngine } from "../tests/web/browsers.mjs";
import { deflatedZeros } from "../tests/web/sessions.mjs";
import { loadTestQueue } from "../web/testqueue.js";
import { serve } from "../web/serve.mjs";

const [site, sessionFile] = process.argv.slice(2);
const TARGETS = {
  pasteMs: 2000,
  lineMs: 50,
  memoryMb: 500,
  tenfoldRatio: 12, // 100,000 lines against 10,000
  stepMs: 16,
  bigFileMemoryMb: 500,
  bombMs: 3000,
  bombMemoryMb: 600,
};

const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
let failed = false;
const report = (what, value, unit, target, atMost = true) => {
  const ok = atMost ? value <= target : value >= target;
  failed ||= !ok;
  console.log(
    `  ${what}: ${value.toFixed(value < 20 ? 1 : 0)} ${unit} (at most ${target})  ${ok ? "ok" : "MISSED"}`,
  );
};

async function openPage(browser) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(`${origin}/`);
  await page.waitForSelector("body[data-ready=true]");
  return page;
}

// Pastes text into the line box; resolves to the milliseconds until the
// page has worked through it and drawn the result.
function pasteAndSettle(page, text) {
  return page.evaluate(
    (text) =>
      new Promise((resolve) => {
        const start = performance.now();
        const transfer = new DataTransfer();
        transfer.setData("text/plain", text);
        const box = document.getElementById("line");
        box.focus();
        box.dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
        );
        const check = () =>
          document.body.dataset.busy
            ? setTimeout(check, 5)
            : requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - start), 0));
        check();
      }),
    text,
  );
}

// The peak resident memory of the browser's renderers, in megabytes: the
// tab's own process (read from /proc, by the browser's profile folder).
function rendererPeakMb(profile) {
  let peak = 0;
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (!command.includes("--type=renderer") || !command.includes(profile)) continue;
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      peak = Math.max(peak, Number(status.match(/VmHWM:\s+(\d+)/)[1]) / 1024);
    } catch {} // a process that ended meanwhile
  }
  return peak;
}

// The first n lines of the session.
const session = readFileSync(sessionFile, "latin1");
function firstLines(n) {
  let at = -1;
  for (let i = 0; i < n; i++) at = session.indexOf("\n", at + 1);
  return session.slice(0, at + 1);
}
const lines = firstLines(10_000);
const hundredThousand = firstLines(100_000);
const million = firstLines(1_000_000);
console.log("web page benchmark (headless Chromium, 10,000 lines pasted)");

{
  const browser = await launchChromium();
  const page = await openPage(browser);
  const pasteMs = await pasteAndSettle(page, lines);
  report("pasting 10,000 lines, until the page settles", pasteMs, "ms", TARGETS.pasteMs);
  // A fast page must still be right: the module under node gives the output.
  const program = await loadTestQueue(readFileSync(join(site, "testqueue.wasm")));
  const session = await program.startSession();
  const expected = session.send(new Uint8Array(0)) + session.send(Buffer.from(lines, "latin1"));
  if ((await page.$eval("#output", (e) => e.textContent)) !== expected) {
    console.log("  the page's output after the paste is NOT the program's");
    failed = true;
  }

  // One line more, timed from its Enter to the frame after it is drawn.
  const lineMs = [];
  for (let i = 0; i < 5; i++) {
    await page.evaluate(() => {
      const box = document.getElementById("line");
      box.addEventListener(
        "keydown",
        () => {
          const start = performance.now();
          setTimeout(() =>
            requestAnimationFrame(() =>
              setTimeout(() => (window.lastLineMs = performance.now() - start), 0),
            ),
          );
        },
        { capture: true, once: true },
      );
      window.lastLineMs = null;
    });
    await page.type("#line", "6");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.lastLineMs !== null);
    lineMs.push(await page.evaluate(() => window.lastLineMs));
  }
  lineMs.sort((a, b) => a - b);
  report("one line typed after them, until drawn (median of 5)", lineMs[2], "ms", TARGETS.lineMs);
  await browser.close();
}

{
  const browser = await launchChromium();
  const profile = browser.process().spawnargs.find((arg) => arg.startsWith("--user-data-dir="));
  const page = await openPage(browser);
  const letters = "a".repeat(1 << 20);
  const ms = await pasteAndSettle(page, letters + "\n");
  const end = await page.evaluate(() => {
    const pane = document.getElementById("console");
    pane.scrollTop = 0;
    pane.dispatchEvent(new Event("scroll"));
    pane.scrollTop = pane.scrollHeight;
    pane.dispatchEvent(new Event("scroll"));
    return new Promise((resolve) =>
      requestAnimationFrame(() =>
        requestAnimationFrame(() => {
          const lines = [...pane.querySelectorAll(".line")];
          const last = lines[lines.length - 1];
          const box = last.getBoundingClientRect();
          const view = pane.getBoundingClientRect();
          resolve({
            text: last.textContent,
            inView: box.top >= view.top && box.bottom <= view.bottom,
            steps: Number(document.getElementById("step").max),
          });
        }),
      ),
    );
  });
  const memory = rendererPeakMb(profile);
  console.log(
    `  a million letters: ${end.steps} steps in ${(ms / 1000).toFixed(1)} s; the console's last line` +
      ` is ${JSON.stringify(end.text)}, ${end.inView ? "in view" : "OUT OF VIEW"}`,
  );
  failed ||= !end.inView || end.text !== "epilogh 0-6:" || end.steps !== 1 << 20;
  report("the tab's peak memory after them", memory, "MB", TARGETS.memoryMb);
  await browser.close();
}

// Milliseconds for a paste, in any engine's page (browsers.mjs), polled
// rather than awaited: WebDriver's scripts return at once.
async function timedPaste(page, text) {
  await page.open(`${origin}/`);
  await page.evaluate((text) => {
    window.pasteMs = null;
    const start = performance.now();
    // Not every engine takes clipboardData from a constructed event: the
    // page reads only its getData.
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "clipboardData", { value: { getData: () => text } });
    const box = document.getElementById("line");
    box.focus();
    box.dispatchEvent(event);
    const check = () =>
      document.body.dataset.busy
        ? setTimeout(check, 5)
        : requestAnimationFrame(() =>
            setTimeout(() => (window.pasteMs = performance.now() - start)),
          );
    check();
  }, text);
  for (;;) {
    const ms = await page.evaluate(() => window.pasteMs);
    if (ms !== null) return ms;
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// 10,000 and 100,000 lines in turn, three times each: the medians, and
// their ratio.
async function linearity(engine, name) {
  const page = await engine.newPage();
  const times = { small: [], big: [] };
  for (let i = 0; i < 3; i++) {
    times.small.push(await timedPaste(page, lines));
    times.big.push(await timedPaste(page, hundredThousand));
  }
  const median = (list) => list.sort((a, b) => a - b)[1];
  const [small, big] = [median(times.small), median(times.big)];
  report(`${name}: pasting 10,000 lines`, small, "ms", TARGETS.pasteMs);
  console.log(`  ${name}: pasting 100,000 lines: ${big.toFixed(0)} ms`);
  report(`${name}: 100,000 lines against 10,000, times`, big / small, "", TARGETS.tenfoldRatio);
  await page.close();
}

{
  const browser = await launchChromium();
  const chromium = {
    newPage: async () => {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 800 });
      return {
        open: async (url) => {
          await page.goto(url);
          await page.waitForSelector("body[data-ready=true]");
        },
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        close: () => page.close(),
        page,
      };
    },
  };
  await linearity(chromium, "Chromium");

  // One step back at 100,000 lines: from the click to the frame after it.
  const { page } = await chromium.newPage();
  await page.goto(`${origin}/`);
  await page.waitForSelector("body[data-ready=true]");
  await pasteAndSettle(page, hundredThousand);
  const stepMs = [];
  for (let i = 0; i < 5; i++) {
    stepMs.push(
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            // The step's own work, its style and layout: what it costs,
            // whenever the next frame then comes.
            const start = performance.now();
            document.getElementById("previous").click();
            void document.body.offsetHeight;
            resolve(performance.now() - start);
          }),
      ),
    );
    await new Promise((resolve) => setTimeout(resolve, 300)); // past the address's delay
  }
  stepMs.sort((a, b) => a - b);
  report(
    "one step back at 100,000 lines, its work and layout (median of 5)",
    stepMs[2],
    "ms",
    TARGETS.stepMs,
  );

  // A million lines: in whole, or refused at once, saying the limit.
  const millionMs = await pasteAndSettle(page, million);
  const said = await page.$eval("#notice", (e) => (e.hidden ? "" : e.textContent));
  const steps = await page.$eval("#step", (e) => Number(e.max));
  const refused = /at most [\d,]+/.test(said);
  console.log(
    `  1,000,000 lines (${million.length.toLocaleString("en")} bytes): ` +
      (refused
        ? `refused in ${millionMs.toFixed(0)} ms: "${said.slice(0, 90)}…"`
        : `${steps} steps in ${(millionMs / 1000).toFixed(1)} s`) +
      `  ${refused || steps >= 1_000_000 ? "ok" : "MISSED"}`,
  );
  failed ||= !refused && steps < 1_000_000;
  await page.close();
  await browser.close();
}

{
  // A file of 50 MB, opened: the tab's peak memory.
  const browser = await launchChromium();
  const profile = browser.process().spawnargs.find((arg) => arg.startsWith("--user-data-dir="));
  const page = await openPage(browser);
  const folder = mkdtempSync(join(tmpdir(), "testqueue-bench-"));
  const file = join(folder, "big.bin");
  const bytes = new Uint8Array(50 << 20);
  for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 2654435761) >>> 24;
  writeFileSync(file, bytes);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(".file-button")]);
  await chooser.accept([file]);
  await page.waitForSelector("#notice:not([hidden])", { timeout: 120000 });
  rmSync(folder, { recursive: true, force: true });
  report(
    "the tab's peak memory on a file of 50 MB",
    rendererPeakMb(profile),
    "MB",
    TARGETS.bigFileMemoryMb,
  );
  await browser.close();
}

{
  // A link of 800 MiB of zeros, deflated: about 800 kB of address that the
  // page inflates only up to what it takes.
  const browser = await launchChromium();
  const profile = browser.process().spawnargs.find((arg) => arg.startsWith("--user-data-dir="));
  const page = await openPage(browser);
  const link = await deflatedZeros(800 << 20);
  const start = Date.now();
  await page.goto(`${origin}/#deflated=${link}`);
  await page.waitForSelector("#notice:not([hidden])", { timeout: 60000 });
  report(
    "a link that inflates to 800 MiB, until refused",
    Date.now() - start,
    "ms",
    TARGETS.bombMs,
  );
  report("the tab's peak memory on it", rendererPeakMb(profile), "MB", TARGETS.bombMemoryMb);
  await browser.close();
}

for (const [name, start] of [
  ["Firefox", firefoxEngine],
  ["WebKit", webkitEngine],
]) {
  const engine = await start();
  await linearity(engine, name);
  await engine.close();
}

server.close();
process.exit(failed ? 1 : 0);
