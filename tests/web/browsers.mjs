// The three browser engines the tests drive, each from the system's own
// packages (nothing is downloaded), behind one small interface:
//   Chromium and Firefox through puppeteer-core (Firefox over WebDriver
//   BiDi), WebKit through WebKitWebDriver, its MiniBrowser on a display
//   (run the tests under xvfb-run).
// A page of any of them can open an address, type into an element, press
// Enter, and evaluate a function in the page.

import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { setTimeout as delay } from "node:timers/promises";

import puppeteer from "puppeteer-core";

import { ROOT, linesOf } from "./sessions.mjs";

// The first of the names on PATH, or what the variable says.
function findProgram(variable, names) {
  if (process.env[variable]) return process.env[variable];
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`])
        .toString()
        .trim();
    } catch {}
  }
  throw new Error(`none of ${names.join(", ")} on PATH (set ${variable})`);
}

const AXE = readFileSync(
  join(ROOT, "tests", "web", "node_modules", "axe-core", "axe.min.js"),
  "utf8",
);

// What axe-core finds wrong with a Chromium page as it stands: each rule
// broken, with the elements that break it.
export async function axeViolations(page) {
  await page.addScriptTag({ content: AXE });
  return page.evaluate(async () =>
    (await axe.run(document)).violations.map((v) => ({
      id: v.id,
      nodes: v.nodes.map((n) => `${n.target}: ${n.failureSummary}`),
    })),
  );
}

export const chromiumPath = () =>
  findProgram("CHROMIUM", ["chromium", "chromium-browser", "google-chrome"]);

// Chromium will not start as root inside its sandbox; users are not root.
export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), "testqueue-chromium-"));
  const args = [
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    userDataDir: profile,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// puppeteer sets a viewport with a screen orientation too, which Firefox
// before 141 (Debian 12's 140 ESR) does not know: there the size is set
// all the same, and it is waited for.
async function resized(page, width, height) {
  try {
    await page.setViewport({ width, height });
  } catch (error) {
    if (!String(error?.message).includes("setScreenOrientationOverride")) throw error;
    await page.waitForFunction((w, h) => innerWidth === w && innerHeight === h, {}, width, height);
  }
}

// A page of a puppeteer browser, behind the common interface.
function puppeteerPage(page) {
  return {
    async open(url) {
      await page.goto(url);
      await page.waitForSelector("body[data-ready=true]", { timeout: 20000 });
    },
    async typeLine(selector, text) {
      await page.type(selector, text);
      await page.keyboard.press("Enter");
    },
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    resize: (width, height) => resized(page, width, height),
    close: () => page.close(),
  };
}

export async function chromiumEngine() {
  const browser = await launchChromium();
  return {
    name: "Chromium",
    newPage: async () => puppeteerPage(await browser.newPage()),
    close: () => browser.close(),
  };
}

export async function firefoxEngine() {
  const profile = mkdtempSync(join(tmpdir(), "testqueue-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: findProgram("FIREFOX", ["firefox-esr", "firefox"]),
    headless: true,
    userDataDir: profile,
  });
  return {
    name: "Firefox",
    newPage: async () => puppeteerPage(await browser.newPage()),
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A port no one listens on now: the system's choice, so that another
// checkout's driver, started beside this one, never shares it.
async function freePort() {
  const server = createServer();
  await new Promise((listening) => server.listen(0, "127.0.0.1", listening));
  const { port } = server.address();
  await new Promise((closed) => server.close(closed));
  return port;
}

const ENDING_SIGNALS = ["SIGINT", "SIGTERM", "SIGHUP"];

// The driver, its browsers and their web processes, as one process group
// that is ended whole: a browser whose page crashed is forgotten by the
// driver but lives on, and would keep the driver's output open, and so
// these tests' process, for ever. It is ended too if the tests' process
// ends first, by a signal or not.
function driverGroup(driver) {
  const end = () => {
    try {
      process.kill(-driver.pid, "SIGKILL");
    } catch {} // already gone
    driver.stdout.destroy();
    driver.stderr.destroy();
  };
  const onSignal = (signal) => {
    end();
    process.kill(process.pid, signal);
  };
  process.once("exit", end);
  for (const signal of ENDING_SIGNALS) process.once(signal, onSignal);
  return {
    id: driver.pid,
    end() {
      end();
      process.off("exit", end);
      for (const signal of ENDING_SIGNALS) process.off(signal, onSignal);
    },
  };
}

// WebKit: WebDriver's HTTP protocol, spoken directly. What the driver and
// its browser write is kept, its last part told with a driver's error.
export async function webkitEngine() {
  const port = await freePort();
  const driver = spawn(findProgram("WEBKIT_WEBDRIVER", ["WebKitWebDriver"]), [`--port=${port}`], {
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,
  });
  const group = driverGroup(driver);
  let written = "";
  const keep = (chunk) => (written = (written + chunk).slice(-4000));
  driver.stdout.on("data", keep);
  driver.stderr.on("data", keep);
  let ended = null;
  driver.on("exit", (code, signal) => (ended = `the driver ended (${signal ?? code})`));
  const base = `http://127.0.0.1:${port}`;
  async function call(method, path, body) {
    for (let attempt = 0; ; attempt++) {
      let response;
      try {
        response = await fetch(base + path, {
          method,
          headers: { "content-type": "application/json" },
          body: body === undefined ? undefined : JSON.stringify(body),
        });
      } catch (error) {
        // The driver takes a moment to listen.
        if (ended || attempt > 100) throw new Error(`${ended ?? error.message}: ${written}`);
        await new Promise((resolve) => setTimeout(resolve, 100));
        continue;
      }
      const answer = await response.json();
      if (!response.ok)
        throw new Error(`WebDriver ${path}: ${JSON.stringify(answer.value)}\n${written}`);
      return answer.value;
    }
  }
  const browser = findProgram("MINIBROWSER", [
    "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
    "MiniBrowser",
  ]);
  const sessions = [];
  // As well as the driver can in a few seconds: a session whose page
  // crashed may get no answer, and its browser is ended with the group.
  const endSession = (sessionId) =>
    Promise.race([
      call("DELETE", `/session/${sessionId}`).catch(() => {}),
      delay(10000, undefined, { ref: false }),
    ]);
  return {
    name: "WebKit",
    async newPage() {
      const { sessionId } = await call("POST", "/session", {
        capabilities: {
          alwaysMatch: { "webkitgtk:browserOptions": { binary: browser, args: ["--automation"] } },
        },
      });
      sessions.push(sessionId);
      const at = `/session/${sessionId}`;
      const evaluate = (fn, ...args) =>
        call("POST", `${at}/execute/sync`, { script: `return (${fn})(...arguments)`, args });
      return {
        // Resolves once the page at url is ready. A load of a new document
        // is waited for as such: on a busy machine the driver may answer
        // while the old one, ready too, is still the window's.
        async open(url) {
          const before = await evaluate(() => [
            location.href.split("#")[0],
            performance.timeOrigin,
          ]);
          await call("POST", `${at}/url`, { url });
          const reloads = before[0] !== url.split("#")[0] || !url.includes("#");
          const ready = (was) =>
            document.body?.dataset.ready === "true" && (!was || performance.timeOrigin !== was);
          for (let i = 0; !(await evaluate(ready, reloads ? before[1] : 0)); i++) {
            if (i > 200) throw new Error("the page did not get ready");
            await new Promise((resolve) => setTimeout(resolve, 100));
          }
        },
        async typeLine(selector, text) {
          const element = await call("POST", `${at}/element`, {
            using: "css selector",
            value: selector,
          });
          await call("POST", `${at}/element/${Object.values(element)[0]}/value`, {
            text: text + "\uE007", // Enter
          });
        },
        evaluate,
        // The window's outer size: the page gets a little less.
        resize: (width, height) => call("POST", `${at}/window/rect`, { width, height }),
        async close() {
          sessions.splice(sessions.indexOf(sessionId), 1);
          await endSession(sessionId);
        },
      };
    },
    // The group's id, to look among its processes.
    processGroup: group.id,
    // Each session is ended, and then the group.
    async close() {
      for (const sessionId of sessions.splice(0)) await endSession(sessionId);
      group.end();
    },
  };
}

// What the page draws, read in the page (by any engine).
export function drawingInPage() {
  const rect = (element) => {
    const box = element.getBoundingClientRect();
    return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
  };
  const marker = (name) => {
    const element = document.querySelector(`[data-marker="${name}"]`);
    return {
      index: Number(element.dataset.index),
      moved: element.dataset.moved === "true",
      box: rect(element),
    };
  };
  return {
    slots: [...document.querySelectorAll("[data-slot]")].map((slot) => ({
      value: slot.textContent,
      inQueue: slot.dataset.inQueue === "true",
      changed: slot.dataset.changed === "true",
      box: rect(slot),
    })),
    front: marker("front"),
    rear: marker("rear"),
    explanation: document.getElementById("explanation").textContent,
    step: Number(document.getElementById("step").value),
  };
}

// The slot a marker is drawn at: the one whose middle is nearest its own.
export function slotUnder(drawing, marker) {
  const middle = (box) => [(box.left + box.right) / 2, (box.top + box.bottom) / 2];
  const [x, y] = middle(marker.box);
  let best = -1;
  let bestDistance = Infinity;
  drawing.slots.forEach((slot, i) => {
    const [sx, sy] = middle(slot.box);
    const distance = Math.hypot(sx - x, sy - y);
    if (distance < bestDistance) [best, bestDistance] = [i, distance];
  });
  return best;
}

// In the page: true once no transition is running (a marker gliding to
// its slot). It is asked in a frame, where an animation's state and its
// drawn place are of the same moment: between frames WebKit may call an
// animation finished while the marker still stands where the last frame
// drew it.
export async function stillInPage() {
  await new Promise(requestAnimationFrame);
  return document.getAnimations().every((animation) => animation.playState !== "running");
}

// Waits until the page's transitions have ended. A transition exists only
// from the first rendering after the change that starts it, so two frames go
// by first: a busy machine can otherwise read a marker before it moves.
export async function untilStill(page) {
  await page.evaluate(
    () => new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(() => drawn()))),
  );
  for (let i = 0; !(await page.evaluate(stillInPage)); i++) {
    if (i > 100) throw new Error("the page's transitions did not end");
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
}

// Moves the step control to step k, as dragging the slider does.
export function showStepInPage(k) {
  const range = document.getElementById("step");
  range.value = String(k);
  range.dispatchEvent(new Event("input", { bubbles: true }));
}

// What a step must look like, from what the module tells of it (a step of
// testqueue.js) and the words for it.
export function expectedDrawing(step, explanation) {
  return {
    slots: step.slots,
    inQueue: step.inQueue,
    front: step.front,
    rear: step.rear,
    changedSlot: step.changedSlot,
    moved: step.index > 0 ? ["front", "rear"].filter((m) => step[m] !== step[`${m}Before`]) : [],
    explanation,
  };
}

// The page's drawing (drawingInPage) against what it must be (a line of a
// worked-out table, or expectedDrawing): values, which slots hold the
// queue, the changed slot and the moved markers (where want says), each
// marker drawn at its slot, and the words.
export function assertDrawn(seen, want, where) {
  assert.deepEqual(
    seen.slots.map((s) => s.value),
    want.slots,
    `${where}: values`,
  );
  assert.deepEqual(
    seen.slots.map((s) => s.inQueue),
    want.inQueue,
    `${where}: in the queue`,
  );
  if ("changedSlot" in want)
    assert.deepEqual(
      seen.slots.flatMap((s, i) => (s.changed ? [i] : [])),
      want.changedSlot === null ? [] : [want.changedSlot],
      `${where}: data-changed`,
    );
  if ("moved" in want)
    assert.deepEqual(
      ["front", "rear"].filter((m) => seen[m].moved),
      want.moved,
      `${where}: data-moved`,
    );
  for (const name of ["front", "rear"]) {
    assert.equal(seen[name].index, want[name], `${where}: ${name}`);
    assert.equal(slotUnder(seen, seen[name]), want[name], `${where}: ${name} drawn at its slot`);
  }
  assert.equal(seen.explanation, want.explanation, `${where}: the explanation`);
}

// In the page: every element marked as having run, as "file:line" for a
// line of the code panel, and otherwise as what it is.
export function ranInPage() {
  return [...document.querySelectorAll("[data-ran]")].map((e) =>
    e.dataset.ran === "true" && e.matches("#code [data-file][data-line]")
      ? `${e.dataset.file}:${e.dataset.line}`
      : `not a code line: ${e.outerHTML.slice(0, 80)}`,
  );
}

// In the page: each shown text, and each label a screen reader reads, that
// has a word the pattern (a RegExp source) finds, outside what is never
// translated: the console, the raw output and the code; the program's
// words, names and keys in <code>, <samp> and <kbd>; the name TestQueue,
// and the words Greek writes in Latin letters (byte, Enter, Mac, JavaScript,
// WebAssembly);
// and whatever the selector exempts (text marked as in the other language).
export function wordsOutsideExceptions(source, exempt) {
  const pattern = new RegExp(source, "u");
  const never = `#console, #output, .code-lines, code, samp, kbd, script, style, noscript${exempt ? `, ${exempt}` : ""}`;
  const found = [];
  const check = (text, where) => {
    // The name, and the words Greek text writes in Latin letters by custom.
    const rest = text.replace(/TestQueue|\b(byte|Enter|Mac|JavaScript|WebAssembly)\b/g, "");
    if (pattern.test(rest)) found.push(`${where}: ${text.trim().slice(0, 120)}`);
  };
  // What a closed fold-out holds is not shown, though an engine may lay it out.
  const shown = (element) =>
    element.getClientRects().length > 0 && !element.closest("details:not([open]) > :not(summary)");
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || parent.closest(never) || !shown(parent)) continue;
    check(
      node.data,
      `text in <${parent.tagName.toLowerCase()}${parent.id ? `#${parent.id}` : ""}>`,
    );
  }
  for (const element of document.querySelectorAll("[aria-label], [title], [aria-valuetext]")) {
    if (element.closest(never) || !shown(element)) continue;
    for (const name of ["aria-label", "title", "aria-valuetext"])
      if (element.hasAttribute(name))
        check(element.getAttribute(name), `${name} of ${element.id || element.tagName}`);
  }
  check(document.title, "the title");
  return found;
}

export const LATIN_WORD = "[A-Za-z]{3,}";
export const GREEK_LETTER = "[\\u0370-\\u03ff\\u1f00-\\u1fff]";

// Chromium's pages as the tests drive them ---------------------------------

// A page of Chromium on url, at a window's size and scale, in a colour
// scheme, with or without motion; a page that throws fails the test.
// onRequest, when given, hears every request.
export async function openChromiumPage(
  browser,
  { width = 1280, height = 900, scale = 1, url, scheme = "light", motion = "no-preference" },
  onRequest = null,
) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  await page.emulateMediaFeatures([
    { name: "prefers-color-scheme", value: scheme },
    { name: "prefers-reduced-motion", value: motion },
  ]);
  if (onRequest) page.on("request", onRequest);
  page.on("pageerror", (error) => assert.fail(`the page threw: ${error.message}`));
  await page.goto(url);
  await page.waitForSelector("body[data-ready=true]");
  return page;
}

export const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
// The page has worked through what it was given, and drawn it: the console
// draws in the next animation frame after a change.
export const settled = async (page) => {
  await page.waitForFunction(() => !document.body.dataset.busy);
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn())));
};

// Types each line and presses Enter; a last part without a line end is
// typed and not sent. Stops when the session has ended.
export async function typeSession(page, input) {
  const { lines, unsent } = linesOf(input);
  for (const line of lines) {
    if (await page.$eval("#line", (e) => e.disabled)) return;
    await page.type("#line", line);
    await page.keyboard.press("Enter");
  }
  if (unsent && !(await page.$eval("#line", (e) => e.disabled))) await page.type("#line", unsent);
  await settled(page);
}

export async function paste(page, data) {
  await page.focus("#line");
  await page.evaluate((data) => {
    const transfer = new DataTransfer();
    transfer.setData("text/plain", data);
    document
      .querySelector("#line")
      .dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
      );
  }, data);
  await settled(page);
}

// In the page: where a marker is drawn after an action: { click: id }
// presses a button, { step: k } moves the slider, { line: text } sends a
// line, { paste: text } pastes. Each frame: the marker's middle across,
// its angle round the slots' middle (clockwise from the top) and whether
// it shows. Each glide or wrap the page starts is read at twenty moments
// of its own time, as it is started, so that a busy machine drawing few
// frames still shows its whole path; a marker put with no glide gives one
// frame where it was put.
export async function markerPathInPage(name, action) {
  const marker = document.querySelector(`[data-marker="${name}"]`);
  const slots = document.getElementById("slots").getBoundingClientRect();
  const where = () => {
    const box = marker.getBoundingClientRect();
    const x = (box.left + box.right) / 2 - (slots.left + slots.right) / 2;
    const y = (box.top + box.bottom) / 2 - (slots.top + slots.bottom) / 2;
    return {
      x: (box.left + box.right) / 2,
      angle: (Math.atan2(x, -y) * 180) / Math.PI,
      shows: Number(getComputedStyle(marker).opacity) > 0.5,
    };
  };
  const frames = [where()];
  const read = new WeakSet();
  const readPath = () => {
    const started = marker.getAnimations().filter((a) => !read.has(a));
    if (started.length === 0) return frames.push(where());
    started.forEach((a) => read.add(a));
    const times = started.map((a) => a.currentTime);
    const end = Math.max(...started.map((a) => a.effect.getComputedTiming().endTime));
    for (let k = 0; k <= 20; k++) {
      for (const a of started) a.currentTime = Math.min((end * k) / 20, end - 1);
      frames.push(where());
    }
    started.forEach((a, i) => (a.currentTime = times[i]));
  };
  const watching = new MutationObserver(readPath);
  watching.observe(marker, { attributes: true });
  if (action.click) document.getElementById(action.click).click();
  if (action.step !== undefined) {
    const slider = document.getElementById("step");
    slider.value = String(action.step);
    slider.dispatchEvent(new Event("input", { bubbles: true }));
  }
  if (action.line !== undefined) {
    document.getElementById("line").value = action.line;
    document.getElementById("send-line").click();
  }
  if (action.paste !== undefined) {
    const transfer = new DataTransfer();
    transfer.setData("text/plain", action.paste);
    document
      .getElementById("line")
      .dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
      );
  }
  // What is typed or pasted goes through the program first; the marker
  // is read at the end once the page has done with the action.
  const started = performance.now();
  const moving = () => marker.getAnimations().some((a) => a.playState === "running");
  while (performance.now() - started < 700 || (moving() && performance.now() - started < 5000))
    await new Promise((resolve) => setTimeout(resolve, 20));
  watching.disconnect();
  frames.push(where());
  return frames;
}

// The marker's motion, by every route: the session typed first, what is
// done before watching (as markerPathInPage's actions), the action
// watched, the marker watched, and the ways it may go. Rear wraps from
// slot 4 to 0 in WRAPS' last step.
const WRAPS = "3\n1\n3\n2\n3\n3\n4\n3\n4\n3\n5\n";
const FULL_AT_4 = "0\n3 1\n3 2\n3 3\n3 4\n";
export const MOTION_CASES = [
  ["Next over a wrap", WRAPS, [{ click: "previous" }], { click: "next" }, "rear", ["forward"]],
  ["a line of two steps that wraps", FULL_AT_4, [], { line: "4 3 5" }, "rear", ["jump", "forward"]],
  ["a paste ending in a wrap", FULL_AT_4, [], { paste: "4\n3\n5\n" }, "rear", ["jump", "forward"]],
  ["a slider jump over a wrap", WRAPS, [{ step: 4 }], { step: 8 }, "rear", ["jump", "forward"]],
  ["Previous over a wrap", WRAPS, [], { click: "previous" }, "rear", ["back"]],
  ["Undo over a wrap", WRAPS, [], { click: "undo" }, "rear", ["back"]],
  ["create from rear 3", "0\n3 1\n3 2\n3 3\n", [], { line: "0" }, "rear", ["back"]],
];

// How a marker went, from its frames (markerPathInPage), in the row
// (across) or on the ring (round): "forward", "back", "jump" (put at its
// end with nothing between), "still", or "both ways".
export function pathOf(frames, view) {
  const at = (f) => (view === "ring" ? f.angle : f.x);
  const step = (a, b) => (view === "ring" ? ((b - a + 540) % 360) - 180 : b - a);
  const shown = frames.filter((f) => f.shows);
  const first = at(frames[0]);
  const last = at(frames.at(-1));
  const near = (v, w) => Math.abs(step(v, w)) < 1;
  if (near(first, last) && frames.every((f) => near(at(f), first))) return "still";
  if (frames.every((f) => near(at(f), first) || near(at(f), last))) return "jump";
  // A wrap in the row leaves by one end and comes in by the other, unseen
  // between: one step the other way among the frames that show.
  const moves = shown.slice(1).map((f, i) => step(at(shown[i]), at(f)));
  const on = moves.filter((d) => d > 1).length;
  const back = moves.filter((d) => d < -1).length;
  const across = view === "row" ? 1 : 0;
  if (back <= (on > 0 ? across : 0) && on > 0) return "forward";
  if (on <= (back > 0 ? across : 0) && back > 0) return "back";
  return "both ways";
}

// Watches a marker through one of MOTION_CASES, its session typed and
// shown in the view: its frames, the way it went, and both in words.
export async function markerWent(page, marker, before, action, view) {
  for (const prep of before) await page.evaluate(markerPathInPage, marker, prep);
  await untilStill(page);
  const frames = await page.evaluate(markerPathInPage, marker, action);
  const went = pathOf(frames, view);
  const at = frames.map((f) => Math.round(view === "ring" ? f.angle : f.x));
  return { frames, went, said: `${view}: it went ${went}: ${at}` };
}

// Each kind of step typed in turn, and the queue's function the code
// panel names for it.
export const CODE_KINDS = [
  ["0", "OuraDimiourgia"],
  ["3 7", "OuraProsthesi"],
  ["4", "OuraApomakrynsh"],
  ["4", "OuraApomakrynsh"],
  ["2", "GematiOura"],
  ["1", "OuraKeni"],
  ["3 1 3 2 3 3 3 4 3 5", "OuraProsthesi"],
  ["5", "inspectQbyOrder"],
  ["6", "inspectQbyArray"],
];

// In the page: how many of the lit lines are the named function's, whether
// one of them is in the code panel's view and on the screen, and what is
// shown beside a lit line's number.
export async function namedFunctionInViewInPage(name) {
  const { SOURCES } = await import("./code.js");
  const f = SOURCES.find((s) => s.file === "ch6_QArray1.cpp").functions.find(
    (f) => f.name === name,
  );
  const box = document.querySelector("[data-code-lines]").getBoundingClientRect();
  const lit = [...document.querySelectorAll('[data-file="ch6_QArray1.cpp"][data-ran]')]
    .filter((e) => Number(e.dataset.line) >= f.start && Number(e.dataset.line) <= f.end)
    .map((e) => e.getBoundingClientRect());
  const within = (at, top, bottom) => at.top >= top && at.bottom <= bottom;
  return {
    lit: lit.length,
    inPanel: lit.some((at) => within(at, box.top, box.bottom)),
    onScreen: lit.some((at) => within(at, Math.max(box.top, 0), innerHeight)),
    mark: getComputedStyle(document.querySelector("[data-ran]"), "::before").content,
  };
}

// In the page: which of what a step is read by are out of view without
// scrolling (the slots, the explanation, the line box, and at least one
// of the code lines the step lit, in the window and in the code's box),
// and how far apart two code lines are, in font sizes.
export function codeBesidePictureInPage() {
  const inWindow = (e) => {
    const box = e.getBoundingClientRect();
    return (
      box.height > 0 &&
      box.top >= 0 &&
      box.bottom <= innerHeight &&
      box.left >= 0 &&
      box.right <= innerWidth
    );
  };
  const scroller = document.querySelector("[data-code-lines]").getBoundingClientRect();
  const litInView = [...document.querySelectorAll(".code-line[data-ran]")].some((line) => {
    const box = line.getBoundingClientRect();
    return inWindow(line) && box.top >= scroller.top && box.bottom <= scroller.bottom;
  });
  const out = [
    ...[...document.querySelectorAll("[data-slot]")]
      .filter((e) => !inWindow(e))
      .map((e) => `slot ${e.dataset.slot}`),
    ...["explanation", "line"].filter((id) => !inWindow(document.getElementById(id))),
    ...(litInView ? [] : ["a lit code line"]),
  ];
  const [first, second] = document.querySelectorAll(".code-line");
  const spacing =
    (second.getBoundingClientRect().top - first.getBoundingClientRect().top) /
    parseFloat(getComputedStyle(first).fontSize);
  return { out, spacing };
}

// In the page: every pair of the things a learner reads or presses that
// overlap (the slots, their index labels, the markers, the buttons, the
// line box and the status line), and every target smaller than 24 by 24
// pixels. Things out of the window or scrolled out of their box are not
// counted.
export function crowdingInPage() {
  // A thing's box, and the part of it that its scrolling boxes let show:
  // only that part can overlap another.
  const shown = (e) => {
    const box = e.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return null;
    const visible = { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
    for (let up = e.parentElement; up && up !== document.body; up = up.parentElement) {
      const style = getComputedStyle(up);
      if (style.overflowX === "visible" && style.overflowY === "visible") continue;
      const clip = up.getBoundingClientRect();
      visible.left = Math.max(visible.left, clip.left);
      visible.right = Math.min(visible.right, clip.right);
      visible.top = Math.max(visible.top, clip.top);
      visible.bottom = Math.min(visible.bottom, clip.bottom);
      if (visible.right <= visible.left || visible.bottom <= visible.top) return null;
    }
    box.visible = visible;
    return box;
  };
  const name = (e) =>
    e.id
      ? `#${e.id}`
      : `${e.tagName.toLowerCase()}.${[...e.classList].join(".")}${e.dataset.slot ?? e.dataset.marker ?? e.dataset.choice ?? ""}`;
  const things = [
    ...document.querySelectorAll(
      "[data-slot], .index, [data-marker], button, #line, #status, .file-button",
    ),
  ]
    .filter(
      (e) =>
        !(
          e.matches("#open-file") ||
          (e.closest(".file-button") !== null && e.tagName === "BUTTON")
        ),
    )
    .map((e) => ({ e, box: shown(e) }))
    .filter((t) => t.box);
  const overlaps = [];
  for (let i = 0; i < things.length; i++)
    for (let j = i + 1; j < things.length; j++) {
      const [a, b] = [things[i], things[j]];
      if (a.e.contains(b.e) || b.e.contains(a.e)) continue;
      const [p, q] = [a.box.visible, b.box.visible];
      const x = Math.min(p.right, q.right) - Math.max(p.left, q.left);
      const y = Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top);
      if (x > 0.5 && y > 0.5) overlaps.push(`${name(a.e)} and ${name(b.e)}`);
    }
  // Targets: these, the slider and the fold-outs' headings.
  const targets = [...document.querySelectorAll('input[type="range"], summary')]
    .map((e) => ({ e, box: shown(e) }))
    .filter((t) => t.box);
  const small = [...things, ...targets]
    .filter(({ e }) => e.matches("button, #line, .file-button, input, summary"))
    .filter(({ box }) => box.width < 24 || box.height < 24)
    .map(({ e, box }) => `${name(e)} is ${box.width.toFixed(0)}×${box.height.toFixed(0)}`);
  return { overlaps, small };
}
