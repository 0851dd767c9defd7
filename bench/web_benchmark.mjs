// The web page's benchmark, in headless Chromium on the served site; each
// figure against its target:
// - pasting 10,000 lines of a scripted session, until the page has settled;
// - one line typed after those 10,000, until it is drawn;
// - the tab's peak memory after one line of a million letters (a million
//   rounds of the menu), with the console still scrolling to its last line.
// Exits 1 when a target is missed.
//
// usage: node bench/web_benchmark.mjs SITE_FOLDER SESSION_OF_10000_LINES

import { readFileSync, readdirSync } from "node:fs";

import { join } from "node:path";

import { launchChromium } from "../tests/web/browsers.mjs";
import { loadTestQueue } from "../web/testqueue.js";
import { serve } from "../web/serve.mjs";

const [site, sessionFile] = process.argv.slice(2);
const TARGETS = { pasteMs: 2000, lineMs: 50, memoryMb: 500 };

const server = await serve(site, 0);
const origin = `http://127.0.0.1:${server.address().port}`;
let failed = false;
const report = (what, value, unit, target, atMost = true) => {
  const ok = atMost ? value <= target : value >= target;
  failed ||= !ok;
  console.log(
    `  ${what}: ${value.toFixed(0)} ${unit} (at most ${target})  ${ok ? "ok" : "MISSED"}`,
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

const lines = readFileSync(sessionFile, "latin1");
console.log(`web page benchmark (headless Chromium, ${lines.split("\n").length - 1} lines pasted)`);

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
      const form = document.getElementById("send");
      form.addEventListener(
        "submit",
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

server.close();
process.exit(failed ? 1 : 0);
