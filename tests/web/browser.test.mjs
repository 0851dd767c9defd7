// The page in headless Chromium, used as a learner and a teacher would:
// typing every plain-text session file (on the served site and in the
// one-file page opened from disk), the drawing and the words at every
// step, the step control by mouse and keyboard, the menu buttons, undo and
// a new session, the session kept in the address, a session file opened
// or dropped, phone and zoomed windows, the ring view, motion and the dark
// scheme, axe-core's checks, what is announced, copying the output, what
// the page says when it cannot run, and the requests it makes.

import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { after, before, describe, test } from "node:test";

import { PredefinedNetworkConditions } from "puppeteer-core";

import { serve } from "../../web/serve.mjs";
import { explain } from "../../web/explain.js";
import { loadTestQueue } from "../../web/testqueue.js";
import {
  assertDrawn,
  axeViolations,
  codeBesidePictureInPage,
  CODE_KINDS,
  MOTION_CASES,
  markerWent,
  namedFunctionInViewInPage,
  drawingInPage,
  expectedDrawing,
  GREEK_LETTER,
  LATIN_WORD,
  launchChromium,
  openChromiumPage,
  paste,
  ranInPage,
  settled,
  showStepInPage,
  slotUnder,
  text,
  typeSession,
  untilStill,
  wordsOutsideExceptions,
} from "./browsers.mjs";
import {
  ROOT,
  SINGLE_FILE,
  SITE,
  gcovRanPerStep,
  linesOf,
  marksAmong,
  nativeWaitingOutput,
  plainTextSessions,
  roamingSession,
  sessionFiles,
  stepsWorkedOut,
} from "./sessions.mjs";

const SITE_FILES = [
  "/",
  "/index.html",
  "/style.css",
  "/app.js",
  "/testqueue.js",
  "/menu.js",
  "/explain.js",
  "/share.js",
  "/console-view.js",
  "/code-panel.js",
  "/words.js",
  "/line-queue.js",
  "/predict.js",
  "/page-dom.js",
  "/page-session.js",
  "/step-view.js",
  "/status.js",
  "/address.js",
  "/predict-mode.js",
  "/keeping.js",
  "/queue-tests.js",
  "/examples.js",
  "/play.js",
  "/handout.js",
  "/exercise.js",
  "/code.js",
  "/testqueue.wasm",
  "/favicon.svg",
];

let server;
let origin;
let browser;
let program; // the module under node, to hold the page's drawing against
const requests = [];

before(async () => {
  server = await serve(SITE, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium();
  program = await loadTestQueue(readFileSync(join(SITE, "testqueue.wasm")));
});

after(async () => {
  await browser?.close();
  server?.close();
});

const openPage = (options = {}) =>
  openChromiumPage(browser, { url: `${origin}/`, ...options }, (r) => requests.push(r.url()));

async function showStep(page, k) {
  await page.evaluate(showStepInPage, k);
  await untilStill(page);
  return page.evaluate(drawingInPage);
}

// The states the page's checks visit, each reached from a fresh page.
const STATES = {
  fresh: async () => {},
  "mid-session": (page) => typeSession(page, "0\n3\n1\n3\n2\nx\n4\n"),
  "stepped back": async (page) => {
    await typeSession(page, "0\n3\n1\n3\n2\n4\n");
    await page.click("#previous");
    await page.click("#previous");
  },
  ended: (page) => typeSession(page, "0\n3\n1\n9\n"),
  "predict mode, asking": async (page) => {
    await page.click("#predict");
    await typeSession(page, "0\n3\n5\n");
  },
  "predict mode, asking what choice 6 prints": async (page) => {
    await page.click("#predict");
    await typeSession(page, "0\n3\n5\n6\n");
  },
  "printed as a handout": async (page) => {
    await paste(page, "0\n3\n1\n3\n2\n4\n5\n6\n");
    await page.emulateMediaType("print");
    await page.waitForSelector("[data-handout-step]");
  },
  "a broken link": async (page) => {
    await page.evaluate(() => (location.hash = "#deflated=!!!!"));
    await page.waitForSelector("#notice:not([hidden])");
    await settled(page);
  },
  "predict mode, answered wrong": async (page) => {
    await page.click("#predict");
    await typeSession(page, "4\n");
    await page.click('[data-answer="empty"]');
    await typeSession(page, "2\n");
    await page.click('[data-answer="yes"]');
    await settled(page);
  },
};

describe("typing every plain-text session file", () => {
  for (const file of plainTextSessions()) {
    test(`${file.name}: #output is the native program's, and every step is drawn as the module tells`, async () => {
      const page = await openPage();
      await typeSession(page, file.input.toString("latin1"));
      assert.equal(await text(page, "#output"), await nativeWaitingOutput(file.input));

      const session = await program.startSession();
      session.send(new Uint8Array(0));
      for (const line of linesOf(file.input.toString("latin1")).lines)
        session.send(new TextEncoder().encode(line + "\n"));
      for (let k = 0; k <= session.stepCount; k++) {
        const step = session.step(k);
        assertDrawn(await showStep(page, k), expectedDrawing(step, explain(step)), `step ${k}`);
      }
      await page.close();
    });
  }
});

describe("the one-file page, opened from disk", () => {
  for (const file of plainTextSessions()) {
    test(`${file.name}: #output is the native program's`, async () => {
      const before = requests.length;
      const page = await openPage({ url: pathToFileURL(SINGLE_FILE).href });
      await typeSession(page, file.input.toString("latin1"));
      assert.equal(await text(page, "#output"), await nativeWaitingOutput(file.input));
      const asked = requests.slice(before).filter((url) => !url.startsWith("data:"));
      assert.deepEqual(asked, [pathToFileURL(SINGLE_FILE).href], "nothing but the file itself");
      await page.close();
    });
  }
});

test("the one-file page draws the wrap-around session right at every step", async () => {
  const table = stepsWorkedOut("wrap_around");
  const page = await openPage({ url: pathToFileURL(SINGLE_FILE).href });
  const input = sessionFiles()
    .find((s) => s.name === "wrap_around")
    .input.toString("latin1");
  await typeSession(page, input);
  for (let k = 1; k <= table.length; k++)
    assertDrawn(await showStep(page, k), table[k - 1], `step ${k}`);
  await page.close();
});

describe("the wrap-around session, stepped through", () => {
  const table = stepsWorkedOut("wrap_around");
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
    await untilStill(page);
    await page.screenshot({ path: join(ROOT, "build-web", "screenshot.png") });
    await typeSession(page, lines.slice(15).join("\n"));
  });
  after(() => page.close());

  const assertStep = (seen, k, where = `step ${k}`) => assertDrawn(seen, table[k - 1], where);

  test("Previous and Next go through every step, and stop at both ends", async () => {
    const last = table.length;
    await untilStill(page);
    assertStep(await page.evaluate(drawingInPage), last);
    const atItsEnd = (id) => page.$eval(id, (e) => e.getAttribute("aria-disabled") === "true");
    assert.equal(await atItsEnd("#next"), true, "no step after the last");
    for (let k = last - 1; k >= 1; k--) {
      await page.click("#previous");
      await untilStill(page);
      assertStep(await page.evaluate(drawingInPage), k);
    }
    await page.click("#previous");
    const start = await page.evaluate(drawingInPage);
    assert.deepEqual(
      start.slots.map((s) => s.value),
      ["0", "0", "0", "0", "0"],
    );
    assert.equal(
      start.explanation,
      "Before any choice: the queue is empty, and every slot holds 0.",
    );
    assert.equal(await atItsEnd("#previous"), true, "no step before the first");
    // Pressed once more at its end, Previous does nothing, and keeps the
    // focus: it never hands it to Next, which goes the other way.
    await page.keyboard.press("Enter");
    assert.equal(await page.evaluate(() => document.activeElement.id), "previous");
    assert.equal(await page.$eval("#step", (e) => Number(e.value)), 0);
    for (let k = 1; k <= last; k++) {
      await page.click("#next");
      await untilStill(page);
      assertStep(await page.evaluate(drawingInPage), k);
    }
    assert.equal(await atItsEnd("#next"), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), "next");
  });

  test("the arrow keys step on the step control, and the console marks the step's lines", async () => {
    await page.focus("#step");
    await page.keyboard.press("Home");
    for (let k = 1; k <= 9; k++) await page.keyboard.press("ArrowRight");
    await untilStill(page);
    const seen = await page.evaluate(drawingInPage);
    assertStep(seen, 9, "the wrap-around, by keyboard");
    assert.equal(
      await page.$eval("#step-caption", (e) => e.textContent),
      "Step 9 of 20: choice 3, insert",
    );
    // The step's own lines: its prompt, what was typed there, the answer.
    const marked = await page.$$eval("#console .line.marked", (lines) =>
      lines.map((l) => l.textContent),
    );
    assert.deepEqual(marked, ["epilogh 0-6:3", "Read input:6", "6... eishx9ei to6"]);
    const inView = await page.evaluate(() => {
      const pane = document.getElementById("console").getBoundingClientRect();
      return [...document.querySelectorAll("#console .line.marked")].every((line) => {
        const box = line.getBoundingClientRect();
        return box.top >= pane.top && box.bottom <= pane.bottom;
      });
    });
    assert.ok(inView, "the marked lines are scrolled into view");
    await page.focus("#previous");
    await page.keyboard.press("ArrowLeft");
    assert.equal(Number(await page.$eval("#step", (e) => e.value)), 8, "from a step button too");
  });

  test("the end of the session names the number that ended it", async () => {
    assert.equal(
      await text(page, "#status"),
      "The session has ended: 9 is no choice from 0 to 6. Undo the last line, or start a new session.",
    );
    assert.equal(await page.$eval("#line", (e) => e.disabled), true);
    // Never on New session or Undo, where a stray Enter would lose work.
    const focused = await page.evaluate(() => document.activeElement?.id);
    assert.ok(!["new-session", "undo"].includes(focused), focused);
  });

  test("undo takes the last line back, and a new session starts afresh", async () => {
    await page.click("#undo");
    await settled(page);
    assert.equal(await page.$eval("#line", (e) => e.disabled), false);
    const output = await text(page, "#output");
    assert.ok(output.endsWith("7-2-3-4-5-\nepilogh 0-6:"), output.slice(-40));
    assert.match(await text(page, "#status"), /waits for a choice/);
    await page.click("#new-session");
    await settled(page);
    assert.equal(await text(page, "#output"), "epilogh 0-6:");
    assert.equal(await text(page, "#console"), "epilogh 0-6:");
    // Undo brings the whole session back, once; then there is nothing to undo.
    assert.equal(await page.$eval("#undo", (e) => e.disabled), false);
    await page.click("#undo");
    await settled(page);
    assert.equal(await text(page, "#output"), output);
    // A session ended from the line box leaves the focus on the status
    // line, where a learner's next 5 and Enter do nothing.
    const typeLine = async (line) => {
      await page.focus("#line");
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
      await settled(page);
    };
    await typeLine("9");
    assert.equal(await page.evaluate(() => document.activeElement?.id), "status");
    const ended = await text(page, "#output");
    await page.keyboard.type("5");
    await page.keyboard.press("Enter");
    await settled(page);
    assert.equal(await text(page, "#output"), ended);
    // Once the new session takes input, Undo takes that back, and no more.
    await page.click("#new-session");
    await settled(page);
    await typeLine("0");
    await page.click("#undo");
    await settled(page);
    assert.equal(await text(page, "#output"), "epilogh 0-6:");
    assert.equal(await page.$eval("#undo", (e) => e.disabled), true);
  });
});

describe("the code panel", () => {
  for (const [where, url] of [
    ["the served site", () => `${origin}/`],
    ["the one-file page", () => pathToFileURL(SINGLE_FILE).href],
  ])
    test(`in ${where}, each line of the three sources is its file's line`, async () => {
      const page = await openPage({ url: url() });
      const shown = await page.$$eval("#code [data-file]", (lines) =>
        lines.map((e) => [e.dataset.file, Number(e.dataset.line), e.textContent]),
      );
      const want = [];
      for (const file of ["ch6_QArray1.cpp", "TestQueueMenu.cpp", "TStoixeioyOuras.cpp"]) {
        const lines = readFileSync(join(ROOT, "src", file), "utf8")
          .replace(/\n$/, "")
          .split("\n");
        lines.forEach((line, i) => want.push([file, i + 1, line]));
      }
      assert.deepEqual(shown, want);
      await page.close();
    });

  // At every step, the lines marked among those gcov counts are exactly
  // those whose counts the step makes grow.
  async function assertRanAsGcovSays(input, where) {
    const { perStep, counted } = await gcovRanPerStep(input);
    const page = await openPage();
    await paste(page, new TextDecoder().decode(input));
    assert.equal(await page.$eval("#step", (e) => Number(e.max)), perStep.length, where);
    for (let k = 1; k <= perStep.length; k++) {
      await page.evaluate(showStepInPage, k);
      const marked = await page.evaluate(ranInPage);
      for (const mark of marked) assert.doesNotMatch(mark, /^not a code line/, where);
      assert.deepEqual(
        marksAmong(marked, counted),
        [...perStep[k - 1]].sort(),
        `${where}, step ${k}`,
      );
    }
    await page.close();
  }

  test("the lines marked as run are gcov's at every step of the wrap-around session", async () => {
    const input = sessionFiles().find((s) => s.name === "wrap_around").input;
    await assertRanAsGcovSays(new Uint8Array(input), "wrap_around");
  });

  test("steps that share a line each light their own round's lines", async () => {
    await assertRanAsGcovSays(
      new TextEncoder().encode("0 3 5\n1 2 3 4 4\n3\n7 5 6\n"),
      "shared lines",
    );
  });

  // The ending choice is a step of its own, with its own lines, on a line
  // of its own or after another choice, or an element, on one line.
  for (const ending of ["0\n5 9\n", "0\n3 1\n4 7\n", "0\n1 -1\n", "0\nx 8\n", "3 2 12\n"])
    test(`the ending choice lights its own lines: ${JSON.stringify(ending)}`, async () => {
      const input = new TextEncoder().encode(ending);
      await assertRanAsGcovSays(input, JSON.stringify(ending));
      const model = await program.startSession();
      model.send(new Uint8Array(0));
      model.send(input);
      assert.equal(model.step(model.stepCount).outcome, "endingChoice");
    });

  test("the lines marked as run are gcov's at every step of roaming sessions", async () => {
    const seeds = [1, 2, 3, 4];
    // Between them the sessions reach every kind of step, a second create too.
    const outcomes = [];
    for (const seed of seeds) {
      const session = await program.startSession();
      session.send(new Uint8Array(0));
      session.send(roamingSession(seed));
      for (let k = 1; k <= session.stepCount; k++) outcomes.push(session.step(k).outcome);
    }
    const kinds = ["refusedFull", "nothingToRemove", "choiceNotANumber", "elementNotANumber"];
    kinds.push("printedInOrder", "printedArray", "answeredEmpty", "answeredFull", "removed");
    for (const kind of kinds) assert.ok(outcomes.includes(kind), kind);
    assert.ok(outcomes.filter((o) => o === "created").length > seeds.length, "a second create");
    for (const seed of seeds) await assertRanAsGcovSays(roamingSession(seed), `seed ${seed}`);
  });

  // Each kind of step, and the function the panel names for it: a lit line
  // of that function, not of a helper it calls, is in the panel's view and
  // in the window's, with a mark beside it that is no colour.
  for (const [width, height, lang] of [
    [1024, 768, "en"],
    [1024, 768, "el"],
    [1366, 768, "el"],
    [1920, 1080, "en"],
  ])
    test(`at ${width}×${height} in ${lang}, the lit lines of the function named are in view`, async () => {
      const page = await openPage({ width, height, url: `${origin}/#lang=${lang}` });
      for (const [line, name] of CODE_KINDS) {
        await typeSession(page, `${line}\n`);
        await untilStill(page);
        assert.match(await text(page, "#code-where"), new RegExp(`\\b${name}\\b`), line);
        const seen = await page.evaluate(namedFunctionInViewInPage, name);
        assert.ok(seen.lit > 0, `${name} ran`);
        assert.ok(seen.inPanel, `after ${line}, a lit line of ${name} is in the panel's view`);
        assert.ok(seen.onScreen, `after ${line}, a lit line of ${name} is on the screen`);
        assert.match(seen.mark, /▶/, "a lit line is marked in the margin");
      }
      await page.close();
    });

  for (const [width, height] of [
    [1024, 768],
    [1280, 800],
    [1366, 768],
    [1920, 1080],
  ])
    test(`at ${width}×${height} the slots, the words, a lit code line and the line box show at once`, async () => {
      const page = await openPage({ width, height });
      for (const line of ["0", "3 1", "3 2", "4", "5", "2", "1 -1"]) {
        await typeSession(page, `${line}\n`);
        const { out, spacing } = await page.evaluate(codeBesidePictureInPage);
        assert.deepEqual(out, [], `after ${line}`);
        assert.ok(spacing <= 1.75, `code lines ${spacing.toFixed(2)} font sizes apart`);
      }
      await page.close();
    });

  test("on a phone the panel is folded until it is opened", async () => {
    const page = await openPage({ width: 390, height: 844, scale: 2 });
    assert.equal(await page.$eval("#code", (e) => e.open), false);
    await page.close();
    const wide = await openPage();
    assert.equal(await wide.$eval("#code", (e) => e.open), true);
    const size = await wide.$eval(".code-line", (e) => parseFloat(getComputedStyle(e).fontSize));
    assert.ok(size >= 18, `the code is ${size} px, readable from the back of a room`);
    await wide.close();
  });
});

describe("predict mode", () => {
  const FULL = "0\n3\n1\n3\n2\n3\n3\n3\n4\n";
  // Front at slot 2 and rear at 4: the queue holds 3 and 4, slots 0 and 1
  // hold a stale 1 and 2, and slot 4 was never written.
  const ROUND = "0\n3\n1\n3\n2\n3\n3\n3\n4\n4\n4\n";
  // Each question: the session pasted first (never asked), the lines then
  // typed, what the step asks, the right answer, a wrong one, and a part
  // of why the right one is right. An answer is a slot, a button's
  // data-answer, or "print:" and a printout's text.
  const QUESTIONS = [
    ["an insert", "0\n", "3\n7\n", "insert", "1", "0", "from 0 to 1"],
    ["an insert that wraps around", ROUND, "3\n5\n", "insert", "0", "4", "from 4 to 0"],
    [
      "an insert into a full queue",
      FULL,
      "3\n7\n",
      "insert",
      "full",
      "4",
      "(4 + 1) % 5 = 0 = front",
    ],
    ["a removal", "0\n3\n1\n3\n2\n4\n", "4\n", "remove", "2", "1", "from 1 to 2"],
    ["a removal from an empty queue", "0\n", "4\n", "remove", "empty", "1", "front 0 = rear 0"],
    ["the empty test", "0\n", "1\n", "empty", "yes", "no", "front 0 = rear 0: empty"],
    ["the full test", FULL, "2\n", "full", "yes", "no", "(4 + 1) % 5 = 0 = front: full"],
    ["the full test, not full", "0\n3\n1\n", "2\n", "full", "no", "yes", "= 2 ≠ 0 = front"],
    ["printing the queue", ROUND, "5\n", "print", "print:3-4-", "print:1-2-", "from front, slot 2"],
    [
      "printing the queue, stale slots read as in it",
      ROUND,
      "5\n",
      "print",
      "print:3-4-",
      "print:3-4-0-1-2-",
      "The other slots are not in the queue",
    ],
    [
      "printing an empty queue",
      `${ROUND}0\n`,
      "5\n",
      "print",
      "print:nothing at all",
      "print:1-2-3-4-0-",
      "both point at slot 0",
    ],
    [
      "printing the array",
      ROUND,
      "6\n",
      "print",
      "print:1-2-3-4-0-",
      "print:3-4-",
      "from slot 0 up",
    ],
    [
      "printing the array, read from front",
      ROUND,
      "6\n",
      "print",
      "print:1-2-3-4-0-",
      "print:3-4-0-1-2-",
      "all 5 slots",
    ],
  ];

  async function predicting(page) {
    await page.click("#predict");
    assert.equal(await page.$eval("#predict", (e) => e.getAttribute("aria-pressed")), "true");
  }

  async function answerIn(page, answer) {
    if (/^\d+$/.test(answer)) return page.click(`[data-slot="${answer}"]`);
    if (!answer.startsWith("print:")) return page.click(`[data-answer="${answer}"]`);
    const printouts = await page.$$("[data-answer^=print]");
    for (const button of printouts)
      if ((await button.evaluate((e) => e.textContent)) === answer.slice(6)) return button.click();
    assert.fail(`no printout ${answer.slice(6)} among the answers`);
  }

  const scoreOf = async (page) => {
    const [right, asked] = (await text(page, "[data-score]")).match(/\d+/g).map(Number);
    return { right, asked };
  };

  test("while a question is open, no control shows its step", async () => {
    const page = await openPage();
    await predicting(page);
    await paste(page, "0\n3\n1\n");
    await untilStill(page);
    await typeSession(page, "3\n7\n");
    await untilStill(page);
    assert.ok(await page.$("[data-question]:not([hidden])"));
    const drawn = await page.evaluate(drawingInPage);
    const explained = await text(page, "#explanation");
    await page.click("#next");
    await page.focus("#next");
    await page.keyboard.press("ArrowRight");
    await page.$eval("#step", (range) => {
      range.value = range.max;
      range.dispatchEvent(new Event("input"));
    });
    await page.$eval("#step-number", (field) => {
      field.value = "99";
      field.dispatchEvent(new Event("change"));
    });
    assert.equal(await page.$eval("#step", (e) => Number(e.max)), 2, "the slider ends before it");
    assert.deepEqual(await page.evaluate(drawingInPage), drawn, "the drawing waits");
    assert.equal(await text(page, "#explanation"), explained, "the words wait");
    assert.equal(await page.$eval("#open-file", (e) => e.disabled), true, "no file runs it");
    await answerIn(page, "1");
    await settled(page);
    assert.equal(await page.$eval("#step", (e) => Number(e.max)), 3);
    assert.equal(await page.$eval("#open-file", (e) => e.disabled), false);
    await page.close();
  });

  for (const [name, before, typed, kind, right, wrong, why] of QUESTIONS)
    test(`${name}: the step waits for the answer, right or wrong`, async () => {
      for (const [answer, verdict] of [
        [right, "right"],
        [wrong, "wrong"],
      ]) {
        // Tall enough that the console draws every line of the session.
        const page = await openPage({ height: 1800 });
        await predicting(page);
        await paste(page, before);
        assert.equal(await page.$("[data-question]:not([hidden])"), null, "a paste is never asked");
        await untilStill(page);
        const drawnBefore = await page.evaluate(drawingInPage);
        const explainedBefore = await text(page, "#explanation");
        await typeSession(page, typed);
        await untilStill(page);
        const asked = await text(page, "[data-question]");
        assert.ok(asked.length > 0 && (await page.$("[data-question]:not([hidden])")), name);
        // Heard once: where the focus goes, the group the question names,
        // and not from the live region as well.
        assert.deepEqual(
          await page.evaluate(() => [
            document.activeElement.id,
            document.activeElement.getAttribute("aria-label"),
            document.getElementById("announce").textContent,
          ]),
          ["answers", await text(page, "#question-text"), ""],
          "the question is heard once",
        );
        assert.deepEqual(await page.evaluate(drawingInPage), drawnBefore, "the drawing waits");
        assert.equal(await text(page, "#explanation"), explainedBefore, "the words wait");
        // What the program wrote for the step waits too, in the console
        // and the raw output alike: only the typed lines are shown.
        const allLines = before + typed;
        const lastLine = allLines.slice(0, allLines.slice(0, -1).lastIndexOf("\n") + 1);
        const [outputBefore, outputAfter] = await Promise.all(
          [lastLine, allLines].map((input) => nativeWaitingOutput(Buffer.from(input))),
        );
        assert.equal(await text(page, "#output"), outputBefore, "the raw output waits");
        const consoleWaiting = await text(page, "#console");
        const offered = await page.$$eval("[data-answer]", (b) => b.map((e) => e.dataset.answer));
        if (kind === "print") {
          assert.ok(offered.length >= 3 && offered.every((a) => a.startsWith("print")), offered);
          const texts = await page.$$eval("[data-answer]", (b) => b.map((e) => e.textContent));
          assert.equal(new Set(texts).size, texts.length, "no printout is offered twice");
        } else
          assert.deepEqual(
            offered,
            // A slot is answered by its button too, for the keyboard.
            kind === "insert"
              ? ["0", "1", "2", "3", "4", "full"]
              : kind === "remove"
                ? ["0", "1", "2", "3", "4", "empty"]
                : ["yes", "no"],
          );
        assert.equal(
          await page.evaluate(() => document.activeElement.id),
          "answers",
          "the focus is on the answers' group",
        );
        assert.equal(
          await page.$eval('[data-action="language"]', (e) => e.disabled),
          true,
          "the language waits",
        );

        await answerIn(page, answer);
        await settled(page);
        await untilStill(page);
        assert.equal(await page.$("[data-question]:not([hidden])"), null);
        assert.equal(await text(page, "#output"), outputAfter);
        assert.equal(
          await text(page, "#console"),
          consoleWaiting + outputAfter.slice(outputBefore.length),
          "the console shows the step's answer once answered",
        );
        assert.equal(await page.$eval("[data-verdict]", (e) => e.dataset.verdict), verdict);
        const said = await text(page, "[data-verdict]");
        const rightWords = /^\d+$/.test(right) ? `slot ${right}` : right.replace(/^print:/, "");
        if (verdict === "wrong") {
          assert.ok(said.includes(rightWords), `the right answer is shown: ${said}`);
          assert.ok((await text(page, "[data-why]")).includes(why), await text(page, "[data-why]"));
        } else assert.equal(await page.$("[data-why]"), null, "a right answer needs no reason");
        assert.ok((await text(page, "#announce")).includes(said), "the verdict is heard");
        const step = await page.$eval("#step", (e) => Number(e.value));
        const model = await program.startSession();
        model.send(new Uint8Array(0));
        model.send(new TextEncoder().encode(before + typed));
        assert.equal(step, model.stepCount, "the step shows once answered");
        assertDrawn(
          await page.evaluate(drawingInPage),
          expectedDrawing(model.step(step), explain(model.step(step))),
          name,
        );
        assert.deepEqual(await scoreOf(page), { right: verdict === "right" ? 1 : 0, asked: 1 });
        await page.close();
      }
    });

  test("the score counts right answers out of those asked; other steps ask nothing", async () => {
    const page = await openPage();
    await predicting(page);
    for (const [line, answer] of [
      ["0", null],
      ["1", "yes"],
      ["5", "print:nothing at all"],
      ["x", null],
      ["3\n4", "0"],
      ["3\nq", null],
      ["2", "no"],
    ]) {
      await typeSession(page, `${line}\n`);
      const open = await page.$("[data-question]:not([hidden])");
      assert.equal(Boolean(open), answer !== null, line);
      if (answer) await answerIn(page, answer);
    }
    await settled(page);
    assert.deepEqual(await scoreOf(page), { right: 3, asked: 4 });
    assert.match(await text(page, "[data-score]"), /^[^\d]*3\D+4\D*$/);
    // The score is the learner's: a new session keeps it, the reset clears it.
    await page.click("#new-session");
    await settled(page);
    assert.deepEqual(await scoreOf(page), { right: 3, asked: 4 });
    await page.click('[data-action="reset-score"]');
    assert.deepEqual(await scoreOf(page), { right: 0, asked: 0 });
    await page.close();
  });

  test("the menu's buttons ask; a paste never does", async () => {
    const page = await openPage();
    await predicting(page);
    await page.click('[data-choice="1"]');
    await settled(page);
    assert.ok(await page.$("[data-question]:not([hidden])"), "a menu button asks");
    await answerIn(page, "yes");
    await paste(page, "3\n5\n4\n2\n1\n");
    assert.equal(await page.$("[data-question]:not([hidden])"), null, "a paste");
    await page.close();
  });

  // An exercise: a link, a file or an example opened in predict mode runs
  // no further than the step in view; each Next makes the next step, which
  // asks before it shows. Its questions in order, with the right answers.
  const EXERCISE = "0\n3\n1\n3\n2\n4\n5\n";
  const EXERCISE_ANSWERS = [null, "1", "2", "1", "print:2-"]; // null: create asks nothing
  const asking = (page) => page.$("[data-question]:not([hidden])");
  async function stepThroughExercise(page, answers, { from = 0 } = {}) {
    for (const [i, answer] of answers.entries()) {
      const k = from + i + 1;
      await untilStill(page);
      const drawn = await page.evaluate(drawingInPage);
      await page.click("#next");
      await settled(page);
      await untilStill(page);
      if (answer === null) {
        assert.equal(await asking(page), null, `step ${k} asks nothing`);
        assert.equal(await page.$eval("#step", (e) => Number(e.value)), k);
        continue;
      }
      assert.ok(await asking(page), `step ${k} asks`);
      assert.deepEqual(await page.evaluate(drawingInPage), drawn, `step ${k} waits`);
      // Nor does the console or the raw output give it away.
      assert.ok(!(await text(page, "#output")).includes("2-"), `step ${k}'s printout waits`);
      await answerIn(page, answer);
      await settled(page);
      assert.equal(await page.$eval("[data-verdict]", (e) => e.dataset.verdict), "right");
      assert.equal(await page.$eval("#step", (e) => Number(e.value)), k, `step ${k} shows`);
    }
    assert.equal(await page.$eval("#next", (e) => e.getAttribute("aria-disabled")), "true");
  }

  test("a link with predict=1 is an exercise: each Next asks before it shows", async () => {
    const page = await openPage();
    const link = await page.evaluate(async (session) => {
      const share = await import("./share.js");
      const input = await share.encodeInput(new TextEncoder().encode(session));
      return share.fragmentOf(input, 0, { lang: "en", predict: true });
    }, EXERCISE);
    const exercise = await openPage({ url: `${origin}/${link}` });
    await settled(exercise);
    assert.equal(await exercise.$eval("#step", (e) => Number(e.max)), 0, "nothing is run ahead");
    assert.equal(await text(exercise, "#output").then((o) => o.includes("Inserted")), false);
    await stepThroughExercise(exercise, EXERCISE_ANSWERS);
    assert.deepEqual(await scoreOf(exercise), { right: 4, asked: 4 });
    assert.equal(await text(exercise, "#output"), await nativeWaitingOutput(Buffer.from(EXERCISE)));
    await exercise.close();
    await page.close();
  });

  test("a file opened in predict mode is an exercise, from the session's own step", async () => {
    const page = await openPage();
    await predicting(page);
    await typeSession(page, "0\n");
    const file = join(mkdtempSync(join(tmpdir(), "testqueue-")), "session.txt");
    writeFileSync(file, EXERCISE.slice(2));
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(".file-button")]);
    await chooser.accept([file]);
    rmSync(dirname(file), { recursive: true });
    await page.waitForFunction(() => document.getElementById("next").ariaDisabled === "false");
    assert.equal(await page.$eval("#step", (e) => Number(e.max)), 1, "the file waits for Next");
    await stepThroughExercise(page, EXERCISE_ANSWERS.slice(1), { from: 1 });
    await page.close();
  });

  test("an example in predict mode is an exercise, and Play stops at each question", async () => {
    const page = await openPage();
    await predicting(page);
    await page.click("[data-example]");
    await settled(page);
    assert.equal(await page.$eval("#step", (e) => Number(e.max)), 0, "nothing is run ahead");
    await page.$eval("#speed", (e) => {
      e.value = e.max;
      e.dispatchEvent(new Event("input"));
    });
    await page.click("#play");
    await page.waitForSelector("[data-question]:not([hidden])", { timeout: 20000 });
    assert.equal(await page.$eval("#play", (e) => e.getAttribute("aria-pressed")), "false");
    const held = await page.$eval("#step", (e) => Number(e.max));
    assert.ok(held >= 1, "play went as far as the first question");
    await page.close();
  });

  test("the verdict quotes the slot answered and names the right one, in both languages", async () => {
    for (const [lang, said] of [
      ["en", "Not quite: you answered: “slot 3”; the answer is slot 1."],
      ["el", "Όχι ακριβώς: απαντήσατε «θέση 3»· η σωστή απάντηση είναι η θέση 1."],
    ]) {
      const page = await openPage({ url: `${origin}/#lang=${lang}` });
      await predicting(page);
      await typeSession(page, "0\n3\n5\n");
      await page.click('[data-answer="3"]');
      await settled(page);
      assert.equal(await page.$eval("[data-verdict] span", (e) => e.textContent), said);
      await page.close();
    }
  });

  test("a link copied while a question is open asks that question wherever it is opened", async () => {
    const page = await openPage();
    await predicting(page);
    await typeSession(page, "0\n3\n5\n");
    assert.ok(await page.$("[data-question]:not([hidden])"));
    await new Promise((resolve) => setTimeout(resolve, 400)); // the address's own delay
    const link = await page.evaluate(() => location.href);
    const elsewhere = await openPage({ url: link });
    await settled(elsewhere);
    assert.equal(await elsewhere.$("[data-question]:not([hidden])"), null, "not before Next");
    assert.equal(await elsewhere.$eval('[data-slot="0"]', (e) => e.textContent), "0");
    await elsewhere.click("#next");
    await settled(elsewhere);
    assert.ok(await elsewhere.$("[data-question]:not([hidden])"), "Next asks it");
    assert.equal(await elsewhere.$eval('[data-slot="0"]', (e) => e.textContent), "0", "held");
    await elsewhere.close();
    await page.close();
  });

  test("Predict turned off while a question is open counts it asked and not answered", async () => {
    const page = await openPage();
    await predicting(page);
    await typeSession(page, "0\n3\n5\n");
    assert.ok(await page.$("[data-question]:not([hidden])"));
    await page.click("#predict");
    await settled(page);
    assert.equal(await page.$("[data-question]:not([hidden])"), null);
    assert.deepEqual(await scoreOf(page), { right: 0, asked: 1 });
    assert.equal(await page.$eval('[data-slot="0"]', (e) => e.textContent), "5", "the step shows");
    await page.close();
  });

  test("a line of several steps asks nothing, and a paste of one line neither", async () => {
    const page = await openPage();
    await predicting(page);
    await typeSession(page, "0\n");
    for (const [how, lines, steps] of [
      ["typed", "1 2\n", 3],
      ["typed", "3 4 4\n", 5],
      ["pasted", "1\n", 6],
    ]) {
      if (how === "typed") await typeSession(page, lines);
      else await paste(page, lines);
      await untilStill(page);
      assert.equal(await page.$("[data-question]:not([hidden])"), null, `${how} ${lines}`);
      assert.equal(await page.$eval("#step", (e) => Number(e.max)), steps, `${how} ${lines}`);
    }
    await page.close();
  });

  test("the verdict shows beside its own step only", async () => {
    const page = await openPage();
    await predicting(page);
    await typeSession(page, "0\n3\n5\n");
    await answerIn(page, "1");
    await settled(page);
    const verdictShown = () => page.$eval("[data-verdict]", (e) => !e.hidden);
    assert.equal(await verdictShown(), true, "at step 2");
    await page.click("#previous");
    assert.equal(await verdictShown(), false, "at step 1");
    await page.click("#previous");
    assert.equal(await verdictShown(), false, "at step 0");
    await page.click("#next");
    await page.click("#next");
    assert.equal(await verdictShown(), true, "at step 2 again");
    await page.close();
  });

  test("a link opened while a question is open waits for the answer", async () => {
    const page = await openPage();
    await predicting(page);
    await typeSession(page, "0\n1\n");
    const drawn = await page.evaluate(drawingInPage);
    const linkTo = (session) =>
      page.evaluate(async (session) => {
        const share = await import("./share.js");
        const input = await share.encodeInput(new TextEncoder().encode(session));
        return share.fragmentOf(input, 3, { lang: "en", predict: true });
      }, session);
    const link = await linkTo("0\n3\n8\n3\n9\n");
    await page.evaluate((fragment) => (location.hash = fragment), link);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.ok(await page.$("[data-question]:not([hidden])"), "the question stays open");
    assert.deepEqual(await page.evaluate(drawingInPage), drawn, "the link's session waits");
    await answerIn(page, "yes");
    await page.waitForFunction(() => document.querySelector('[data-slot="1"]').textContent === "9");
    await settled(page);
    assert.equal(await page.$eval("#step", (e) => Number(e.max)), 3, "the link's session");
    // Dropped unanswered, by New session, the question gives way to the link.
    await typeSession(page, "1\n");
    assert.ok(await page.$("[data-question]:not([hidden])"));
    await page.evaluate((fragment) => (location.hash = fragment), await linkTo("0\n3\n6\n"));
    await new Promise((resolve) => setTimeout(resolve, 300));
    await page.click("#new-session");
    await page.waitForFunction(() => document.querySelector('[data-slot="0"]').textContent === "6");
    await page.close();
  });

  test("while empty or full is asked, neither the count nor the slots' colours answer it", async () => {
    const page = await openPage();
    await page.click("#predict");
    // Pasted lines are never asked: a queue of one, then the empty test.
    await paste(page, "0\n3\n5\n");
    await page.focus("#line");
    await page.keyboard.type("1");
    await page.keyboard.press("Enter");
    await page.waitForSelector("[data-question]:not([hidden])");
    const shown = () =>
      page.evaluate(() => ({
        count: getComputedStyle(document.querySelector('[data-value="count"]')).visibility,
        colours: new Set(
          [...document.querySelectorAll("[data-slot]")].map(
            (s) => getComputedStyle(s).backgroundColor,
          ),
        ).size,
        labels: [...document.querySelectorAll(".cell")].map((c) => c.getAttribute("aria-label")),
      }));
    const asked = await shown();
    assert.equal(asked.count, "hidden");
    assert.equal(asked.colours, 1, "the slot in the queue looks as the others");
    assert.ok(
      !asked.labels.some((label) => /in the queue|stale/.test(label)),
      asked.labels.join(" | "),
    );
    await page.click('[data-answer="no"]');
    await page.waitForSelector("[data-question]", { hidden: true });
    const answered = await shown();
    assert.equal(answered.count, "visible");
    assert.equal(answered.colours, 2);
    await page.close();
  });

  test("printed while a question is open, the handout stops before the step it holds", async () => {
    const page = await openPage();
    await page.click("#predict");
    for (const line of ["0", "3", "6"]) {
      await page.focus("#line");
      await page.keyboard.type(line);
      await page.keyboard.press("Enter");
    }
    await page.waitForSelector("[data-question]:not([hidden])");
    await page.emulateMediaType("print");
    await page.waitForSelector("[data-handout-step]");
    const printed = await page.$$eval("[data-handout-step]", (all) =>
      all.map((block) => block.textContent),
    );
    assert.equal(printed.length, 1, printed.join(" | "));
    assert.ok(!printed.some((block) => /Inserted 6/.test(block)), printed.join(" | "));
    await page.close();
  });

  test("in a frame, each verdict goes to the page around it", async () => {
    const page = await browser.newPage();
    await page.setContent(
      `<script>window.verdicts = []; addEventListener("message", (e) => verdicts.push(e.data));</script>` +
        `<iframe src="${origin}/" width="1200" height="800"></iframe>`,
    );
    const frame = await (await page.waitForSelector("iframe")).contentFrame();
    await frame.waitForSelector("body[data-ready=true]");
    await frame.click("#predict");
    for (const [line, answer] of [
      ["1", "yes"],
      ["2", "yes"],
    ]) {
      await frame.type("#line", line);
      await page.keyboard.press("Enter");
      await frame.waitForSelector("[data-question]:not([hidden])");
      await frame.click(`[data-answer="${answer}"]`);
    }
    await page.waitForFunction(() => window.verdicts.length === 2);
    assert.deepEqual(await page.evaluate(() => window.verdicts), [
      {
        type: "testqueue-verdict",
        right: true,
        asked: 1,
        score: 1,
        step: 1,
        question: "empty",
        answer: "yes",
      },
      {
        type: "testqueue-verdict",
        right: false,
        asked: 2,
        score: 1,
        step: 2,
        question: "full",
        answer: "yes",
      },
    ]);
    await page.close();
  });

  // As the guide embeds it: the one-file page in a frame sandboxed to its
  // scripts, whose messages come from the origin "null", and the guide's
  // check, by the message's source.
  test("in a sandboxed frame, the guide's check takes each verdict", async () => {
    const files = await serve(dirname(SINGLE_FILE), 0);
    const page = await browser.newPage();
    const src = `http://127.0.0.1:${files.address().port}/TestQueue.html#predict=1`;
    await page.setContent(
      `<iframe id="queue" src="${src}" sandbox="allow-scripts" width="1200" height="800"></iframe>` +
        `<script>
          window.verdicts = [];
          const frame = document.getElementById("queue");
          addEventListener("message", (e) => {
            if (e.source !== frame.contentWindow || e.data?.type !== "testqueue-verdict") return;
            verdicts.push({ origin: e.origin, right: e.data.right, asked: e.data.asked });
          });
        </script>`,
    );
    const frame = await (await page.waitForSelector("iframe")).contentFrame();
    await frame.waitForSelector("body[data-ready=true]");
    await frame.type("#line", "1");
    await page.keyboard.press("Enter");
    await frame.waitForSelector("[data-question]:not([hidden])");
    await frame.click('[data-answer="yes"]');
    await page.waitForFunction(() => window.verdicts.length === 1);
    assert.deepEqual(await page.evaluate(() => window.verdicts), [
      { origin: "null", right: true, asked: 1 },
    ]);
    await page.close();
    files.close();
  });

  test("by keyboard alone: switch it on, answer with a slot, answer with a button", async () => {
    const page = await openPage();
    await page.focus("#predict");
    await page.keyboard.press("Enter");
    assert.equal(await page.$eval("#predict", (e) => e.getAttribute("aria-pressed")), "true");
    await page.focus("#line");
    await page.keyboard.type("3");
    await page.keyboard.press("Enter");
    await page.keyboard.type("8");
    await page.keyboard.press("Enter");
    await settled(page);
    assert.equal(await page.evaluate(() => document.activeElement.id), "answers");
    // Every answer is a Tab away: the slots' buttons first, then "full".
    const tabbed = [];
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press("Tab");
      tabbed.push(await page.evaluate(() => document.activeElement.textContent));
    }
    assert.deepEqual(tabbed, ["slot 0", "slot 1", "slot 2", "slot 3", "slot 4", "full"]);
    await page.keyboard.down("Shift");
    await page.keyboard.press("Tab");
    await page.keyboard.up("Shift");
    await page.keyboard.press("Enter");
    await settled(page);
    assert.equal(
      await page.$eval("[data-verdict]", (e) => e.dataset.verdict),
      "wrong",
      "slot 4 was pressed",
    );
    assert.equal(await page.evaluate(() => document.activeElement.id), "line");
    await page.keyboard.type("2");
    await page.keyboard.press("Enter");
    await settled(page);
    for (
      let i = 0;
      i < 8 && (await page.evaluate(() => document.activeElement.dataset.answer)) !== "no";
      i++
    )
      await page.keyboard.press("Tab");
    await page.keyboard.press("Enter");
    await settled(page);
    assert.equal(await page.$eval("[data-verdict]", (e) => e.dataset.verdict), "right");
    assert.deepEqual(await scoreOf(page), { right: 1, asked: 2 });
    await page.close();
  });
});

describe("the values panel", () => {
  const FULL = "0\n3\n1\n3\n2\n3\n3\n3\n4\n";
  // The session, and the panel after its last step: front, rear and count
  // after it, the same before it (null: not shown, the step tests
  // nothing), and the test's label and the test worked out (null: hidden).
  // A test is of the queue before the step, so it stands beside the
  // values of that moment.
  const TEST = "the test, before the step";
  const CASES = [
    ["before any choice", "", "en", ["0", "0", "0"], null, null],
    [
      "the full test, full",
      `${FULL}2\n`,
      "en",
      ["0", "4", "4"],
      ["0", "4", "4"],
      [TEST, "(4 + 1) % 5 = 0 = front: full"],
    ],
    [
      "the full test, not full",
      "0\n3\n1\n2\n",
      "en",
      ["0", "1", "1"],
      ["0", "1", "1"],
      [TEST, "(1 + 1) % 5 = 2 ≠ 0 = front: not full"],
    ],
    [
      "an insert, tested on the queue before it",
      "0\n3\n1\n3\n2\n",
      "en",
      ["0", "2", "2"],
      ["0", "1", "1"],
      [TEST, "(1 + 1) % 5 = 2 ≠ 0 = front: not full"],
    ],
    [
      "an insert refused",
      `${FULL}3\n7\n`,
      "en",
      ["0", "4", "4"],
      ["0", "4", "4"],
      [TEST, "(4 + 1) % 5 = 0 = front: full"],
    ],
    [
      "the empty test",
      "0\n1\n",
      "en",
      ["0", "0", "0"],
      ["0", "0", "0"],
      [TEST, "front 0 = rear 0: empty"],
    ],
    [
      "a removal, tested on the queue before it",
      "0\n3\n1\n4\n",
      "en",
      ["1", "1", "0"],
      ["0", "1", "1"],
      [TEST, "front 0 ≠ rear 1: not empty"],
    ],
    ["a printout tests nothing", "0\n3\n1\n5\n", "en", ["0", "1", "1"], null, null],
    [
      "in Greek, the markers named as the panel names them",
      `${FULL}2\n`,
      "el",
      ["0", "4", "4"],
      ["0", "4", "4"],
      ["ο έλεγχος, πριν από το βήμα", "(4 + 1) % 5 = 0 = front: γεμάτη"],
    ],
  ];
  for (const [name, input, lang, after, before, worked] of CASES)
    test(name, async () => {
      const page = await openPage({ url: `${origin}/#lang=${lang}` });
      if (input) await paste(page, input);
      const panel = await page.evaluate(() => {
        const names = ["front", "rear", "count"];
        const value = (name) => document.querySelector(`[data-value="${name}"]`);
        const before = (name) => document.querySelector(`[data-before="${name}"]`);
        const shown = (element) => element.getClientRects().length > 0;
        const test = document.getElementById("test-row");
        return {
          after: names.map((name) => value(name).textContent),
          // What shows, the words for a screen reader left out.
          before: shown(before("front"))
            ? names.map((name) => before(name).firstChild.nextSibling.textContent)
            : null,
          said: shown(before("front")) ? before("rear").textContent : null,
          worked: shown(test)
            ? [test.querySelector("dt").textContent, value("test").textContent]
            : null,
          // The markers' names in the test are code, as in the panel.
          codeOnly: [...test.querySelectorAll("dd code")].every((code) =>
            ["front", "rear"].includes(code.textContent),
          ),
        };
      });
      assert.deepEqual(
        { after: panel.after, before: panel.before, worked: panel.worked },
        { after, before, worked },
      );
      assert.ok(panel.codeOnly);
      if (before && lang === "en")
        assert.equal(panel.said, `before the step ${before[1]} → after it`);
      await page.close();
    });
});

describe("play, examples and the handout", () => {
  // Each example: what it must show at some step, read from the module.
  const EXAMPLES = [
    [
      "wrap-around",
      (steps) =>
        steps.some((s) => s.rear < s.rearBefore) && steps.some((s) => s.front < s.frontBefore),
    ],
    [
      "full-and-empty",
      (steps) =>
        ["refusedFull", "nothingToRemove"].every((o) => steps.some((s) => s.outcome === o)),
    ],
    [
      "stale",
      (steps) =>
        steps.some(
          (s) =>
            s.outcome === "printedArray" &&
            s.slots.some((_, i) => !s.inQueue[i] && s.slots[i] !== "0"),
        ),
    ],
  ];
  for (const [name, shows] of EXAMPLES)
    test(`the ${name} example loads at its first step, and shows what it is named for`, async () => {
      const page = await openPage();
      await typeSession(page, "0\n3\n8\n");
      await page.click(`[data-example="${name}"]`);
      await page.waitForFunction(() => Number(document.getElementById("step").max) > 5);
      await settled(page);
      assert.equal(await page.$eval("#step", (e) => Number(e.value)), 0, "at its first step");
      const input = await page.evaluate(() => document.getElementById("output").textContent.length);
      assert.ok(input > 0);
      const typed = await page.evaluate(async () => {
        const { EXAMPLES } = await import("./examples.js");
        return EXAMPLES;
      });
      const model = await program.startSession();
      model.send(new Uint8Array(0));
      model.send(new TextEncoder().encode(typed[name]));
      assert.equal(model.ended, false, "the example leaves the session open");
      const steps = Array.from({ length: model.stepCount }, (_, i) => model.step(i + 1));
      assert.ok(shows(steps), name);
      assert.equal(await page.$eval("#step", (e) => Number(e.max)), model.stepCount);
      await page.close();
    });

  test("play steps on from the step in view, pauses on a second press, and stops at the end", async () => {
    const page = await openPage();
    await paste(page, "0\n3\n1\n3\n2\n4\n5\n");
    await page.$eval("#speed", (e) => {
      e.value = e.max;
      e.dispatchEvent(new Event("input"));
    });
    await page.click("#previous");
    await page.click("#previous");
    await page.click("#previous");
    assert.equal(await page.$eval("#step", (e) => Number(e.value)), 2);
    await page.click('[data-action="play"]');
    assert.equal(await page.$eval("#play", (e) => e.getAttribute("aria-pressed")), "true");
    await page.waitForFunction(() => document.getElementById("step").value === "3");
    await page.click('[data-action="play"]');
    assert.equal(await page.$eval("#play", (e) => e.getAttribute("aria-pressed")), "false");
    const paused = await page.$eval("#step", (e) => Number(e.value));
    await new Promise((resolve) => setTimeout(resolve, 900));
    assert.equal(await page.$eval("#step", (e) => Number(e.value)), paused, "paused");
    await page.click('[data-action="play"]');
    await page.waitForFunction(
      () => document.getElementById("play").getAttribute("aria-pressed") === "false",
      { timeout: 10000 },
    );
    assert.equal(await page.$eval("#step", (e) => Number(e.value)), 5, "it stops at the last step");
    await page.close();
  });

  test("printed from the dark scheme, the handout is dark ink on white", async () => {
    const page = await openPage({ scheme: "dark" });
    await paste(page, "0\n3\n1\n");
    await page.emulateMediaType("print");
    await page.waitForSelector("[data-handout-step]");
    const inks = await page.$$eval(".handout *", (all) => [
      ...new Set(all.map((e) => getComputedStyle(e).color)),
    ]);
    assert.deepEqual(inks, ["rgb(0, 0, 0)"]);
    assert.equal(
      await page.$eval("body", (e) => getComputedStyle(e).backgroundColor),
      "rgb(255, 255, 255)",
    );
    await page.close();
  });

  test("printed, each step is a block with its line, the drawing and the words, and no button shows", async () => {
    const page = await openPage();
    const input = "0\n3\n1 3 2\n4\n6\n";
    await paste(page, input);
    await page.emulateMediaType("print");
    await page.waitForSelector("[data-handout-step]");
    const model = await program.startSession();
    model.send(new Uint8Array(0));
    model.send(new TextEncoder().encode(input));
    const blocks = await page.$$eval("[data-handout-step]", (all) =>
      all.map((block) => ({
        line: block.querySelector("h3 code").textContent,
        cells: [...block.querySelectorAll(".handout-cell")].map((c) => c.textContent),
        words: block.querySelector("p").textContent,
        printed: block.querySelector("samp")?.textContent ?? null,
        values: block.querySelector(".handout-values").textContent,
        shown: block.getBoundingClientRect().height > 0,
        top: Math.round(block.getBoundingClientRect().top),
      })),
    );
    const printout = (step) =>
      step.outcome === "printedArray"
        ? step.slots.map((v) => `${v}-`).join("")
        : step.outcome === "printedInOrder"
          ? Array.from(
              { length: step.count },
              (_, i) => `${step.slots[(step.front + i) % 5]}-`,
            ).join("")
          : null;
    assert.equal(blocks.length, model.stepCount);
    for (let k = 1; k <= model.stepCount; k++) {
      const step = model.step(k);
      const block = blocks[k - 1];
      assert.ok(block.shown, `step ${k} is printed`);
      assert.equal(block.words, explain(step), `step ${k}`);
      assert.equal(block.cells.length, 5);
      step.slots.forEach((value, i) => assert.ok(block.cells[i].startsWith(`[${i}] ${value}`)));
      assert.ok(block.cells[step.rear].includes("rear"), `step ${k}: rear is marked`);
      assert.equal(block.printed, printout(step) || null, `step ${k}: what it printed`);
      assert.equal(
        block.values,
        `front ${step.front} · rear ${step.rear} · elements: ${step.count}`,
        `step ${k}: its values`,
      );
    }
    // Two steps side by side, under a key to the marks, in colours that print.
    assert.equal(blocks[0].top, blocks[1].top, "steps 1 and 2 side by side");
    assert.match(await text(page, ".handout-key"), /bold.*in the queue.*front.*rear/);
    assert.deepEqual(
      await page.$eval(".handout", (e) => [
        getComputedStyle(e).printColorAdjust,
        getComputedStyle(document.body).backgroundColor,
        getComputedStyle(document.body).color,
      ]),
      ["exact", "rgb(255, 255, 255)", "rgb(0, 0, 0)"],
    );
    // Each block's line is its own round's bytes: two rounds share "1 3 2".
    const roundBytes = (k) =>
      new TextDecoder().decode(model.input(...model.step(k).input)).replace(/\n$/, "");
    assert.deepEqual(
      blocks.map((b) => b.line),
      Array.from({ length: model.stepCount }, (_, i) => roundBytes(i + 1)),
    );
    assert.equal(new Set(blocks.map((b) => b.line)).size, blocks.length);
    const buttons = await page.$$eval("button, input", (all) =>
      all.filter((e) => e.getBoundingClientRect().width > 0).map((e) => e.id || e.outerHTML),
    );
    assert.deepEqual(buttons, [], "nothing to press is printed");
    await page.close();
  });
});

describe("in Greek and in English", () => {
  // In English, what is Greek on purpose: the Greek script of the words
  // table, and the language switch, which names both languages.
  const ENGLISH_EXEMPT = '[lang="el"], [data-action="language"]';

  async function inLanguage(lang, state, { width = 1280 } = {}) {
    const page = await openPage({ width, url: `${origin}/#lang=${lang}` });
    await STATES[state](page);
    await untilStill(page);
    return page;
  }

  for (const state of Object.keys(STATES))
    test(`${state}: in Greek no Latin word, in English no Greek one, outside the exceptions`, async () => {
      for (const width of [1280, 390]) {
        const greek = await inLanguage("el", state, { width });
        assert.equal(await greek.evaluate(() => document.documentElement.lang), "el");
        assert.deepEqual(
          await greek.evaluate(wordsOutsideExceptions, LATIN_WORD),
          [],
          `${width} px`,
        );
        await greek.close();
        const english = await inLanguage("en", state, { width });
        assert.equal(await english.evaluate(() => document.documentElement.lang), "en");
        assert.deepEqual(
          await english.evaluate(wordsOutsideExceptions, GREEK_LETTER, ENGLISH_EXEMPT),
          [],
          `${width} px`,
        );
        assert.match(await text(english, "#previous"), /Previous/);
        await english.close();
      }
    });

  test("the notices: the site's files opened from disk, and a module that will not load", async () => {
    for (const lang of ["el", "en"]) {
      const check = async (page) => {
        const [pattern, exempt] = lang === "el" ? [LATIN_WORD, ""] : [GREEK_LETTER, ENGLISH_EXEMPT];
        assert.ok(await page.$("#notice:not([hidden])"), "the notice is shown");
        assert.deepEqual(await page.evaluate(wordsOutsideExceptions, pattern, exempt), [], lang);
      };
      const fromDisk = await browser.newPage();
      await fromDisk.goto(`${pathToFileURL(join(SITE, "index.html")).href}#lang=${lang}`);
      await check(fromDisk);
      await fromDisk.close();
      const broken = await browser.newPage();
      await broken.setRequestInterception(true);
      broken.on("request", (r) =>
        r.url().endsWith(".wasm") ? r.respond({ status: 404 }) : r.continue(),
      );
      await broken.goto(`${origin}/#lang=${lang}`);
      await broken.waitForSelector("#notice:not([hidden])");
      await check(broken);
      await broken.close();
    }
  });

  test("the switch changes every word, <html lang> and the address, and a reload keeps it", async () => {
    const page = await openPage();
    await typeSession(page, "0\n3\n4\n");
    const english = await text(page, "#explanation");
    await page.click('[data-action="language"]');
    await settled(page);
    assert.equal(await page.evaluate(() => document.documentElement.lang), "el");
    assert.notEqual(await text(page, "#explanation"), english);
    assert.match(await text(page, "#explanation"), /Το 4 μπήκε στη θέση 0/);
    assert.match(await text(page, "#console"), /eishx9ei to4/, "the program's words stay its own");
    await page.waitForFunction(() => location.hash.includes("lang=el"));
    await page.reload();
    await page.waitForSelector("body[data-ready=true]");
    await settled(page);
    assert.equal(await page.evaluate(() => document.documentElement.lang), "el");
    assert.match(await text(page, "#explanation"), /Το 4 μπήκε στη θέση 0/);
    await page.click('[data-action="language"]');
    await settled(page);
    assert.equal(await text(page, "#explanation"), english);
    await page.close();
  });

  test("a first visit follows the browser's languages", async () => {
    for (const [languages, want] of [
      [["el-GR", "en"], "el"],
      [["el"], "el"],
      [["de-DE", "el", "en"], "el"],
      [["en-GB", "el"], "en"],
      [["fr"], "en"],
    ]) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument((list) => {
        Object.defineProperty(navigator, "languages", { get: () => list });
        localStorage.clear(); // a first visit: no language chosen before
      }, languages);
      await page.goto(`${origin}/`);
      await page.waitForSelector("body[data-ready=true]");
      assert.equal(
        await page.evaluate(() => document.documentElement.lang),
        want,
        languages.join(),
      );
      await page.close();
    }
  });

  test("the language chosen is kept for the next visit without an address", async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(navigator, "languages", { get: () => ["en"] });
    });
    await page.goto(`${origin}/`);
    await page.waitForSelector("body[data-ready=true]");
    await page.evaluate(() => localStorage.clear());
    const lang = () => page.evaluate(() => document.documentElement.lang);
    await page.click('[data-action="language"]');
    assert.equal(await lang(), "el");
    await page.goto(`${origin}/`);
    await page.waitForSelector("body[data-ready=true]");
    assert.equal(await lang(), "el", "kept");
    await page.click('[data-action="language"]');
    await page.goto(`${origin}/#lang=el`);
    await page.waitForSelector("body[data-ready=true]");
    assert.equal(await lang(), "el", "the address wins");
    await page.goto(`${origin}/`);
    await page.waitForSelector("body[data-ready=true]");
    assert.equal(await lang(), "en", "English chosen last");
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });

  test("the words table gives each word in Greek script, in both languages", async () => {
    const WANT = [
      ["epilogh", "επιλογή"],
      ["oura", "ουρά"],
      ["kenh", "κενή"],
      ["gemath", "γεμάτη"],
      ["Mh", "μη"],
      ["eishx9ei to", "εισήχθη το"],
      ["den", "δεν"],
      ["klhsh", "κλήση"],
      ["Dhmiourgia", "δημιουργία"],
    ];
    for (const lang of ["en", "el"]) {
      const page = await openPage({ url: `${origin}/#lang=${lang}` });
      const rows = await page.$$eval("#glossary tbody tr", (trs) =>
        trs.map((tr) => [...tr.cells].slice(0, 2).map((c) => c.textContent)),
      );
      assert.deepEqual(rows, WANT, lang);
      await page.close();
    }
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

test("the menu's buttons send the lines a learner would type", async () => {
  const page = await openPage();
  const click = async (choice) => {
    await page.click(`#menu [data-choice="${choice}"]`);
    await settled(page);
  };
  await click(0);
  await page.$eval("#insert-value", (e) => (e.value = "-5"));
  await click(3);
  await click(5);
  assert.equal(
    await text(page, "#output"),
    "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:Read input:-5... eishx9ei to-5\n" +
      "epilogh 0-6:-5-\nepilogh 0-6:",
  );
  // At "Read input:" the program waits for the number: only insert goes on.
  await typeSession(page, "3\n");
  const enabled = await page.$$eval("#menu button", (buttons) =>
    buttons.filter((b) => !b.disabled).map((b) => b.dataset.choice),
  );
  assert.deepEqual(enabled, ["3"]);
  await page.$eval("#insert-value", (e) => (e.value = "8"));
  await click(3);
  assert.ok((await text(page, "#output")).endsWith("Read input:8... eishx9ei to8\nepilogh 0-6:"));
  await page.close();
});

test("the address holds the session: opening it gives the same output at the same step", async () => {
  const page = await openPage();
  await typeSession(page, "0\n3\n4\n3\n5\n4\nab\n");
  await showStep(page, 3);
  await page.waitForFunction(() => location.hash.startsWith("#step=3&"));
  const address = page.url();
  const output = await text(page, "#output");
  const again = await openPage({ url: address });
  await settled(again);
  assert.equal(await text(again, "#output"), output);
  assert.equal(await again.$eval("#step", (e) => e.value), "3");
  assert.equal(await text(again, "#explanation"), await text(page, "#explanation"));
  await page.close();
  await again.close();
});

test("opening a session file, or dropping it on the page, equals pasting it", async () => {
  const file = sessionFiles().find((s) => s.name === "fill_and_drain");
  const pasted = await openPage();
  await paste(pasted, file.input.toString("latin1"));
  const expected = await text(pasted, "#output");
  assert.equal(expected, await nativeWaitingOutput(file.input));

  const folder = mkdtempSync(join(tmpdir(), "testqueue-session-"));
  const path = join(folder, "fill_and_drain.in");
  writeFileSync(path, file.input);
  const opened = await openPage();
  const [chooser] = await Promise.all([opened.waitForFileChooser(), opened.click(".file-button")]);
  await chooser.accept([path]);
  await opened.waitForFunction(
    (n) => document.getElementById("output").textContent.length >= n,
    {},
    expected.length,
  );
  await settled(opened);
  assert.equal(await text(opened, "#output"), expected);

  const dropped = await openPage();
  await dropped.evaluate(
    (bytes) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(bytes)], "session.in"));
      document.body.dispatchEvent(
        new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }),
      );
    },
    [...file.input],
  );
  await dropped.waitForFunction(
    (n) => document.getElementById("output").textContent.length >= n,
    {},
    expected.length,
  );
  await settled(dropped);
  assert.equal(await text(dropped, "#output"), expected);
  rmSync(folder, { recursive: true, force: true });
  for (const page of [pasted, opened, dropped]) await page.close();
});

test("pasting several lines sends them all, and keeps an unfinished last one", async () => {
  const page = await openPage();
  await paste(page, "0\n3\n5\n3");
  assert.equal(
    await text(page, "#output"),
    "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:Read input:5... eishx9ei to5\nepilogh 0-6:",
  );
  assert.equal(await page.$eval("#line", (e) => e.value), "3");
  await page.close();
});

// The page's layout shift while it loads, as the web's audits measure it:
// the shifts no input caused, in session windows (a gap of a second ends
// one, and none lasts past five seconds), the largest window's sum.
for (const [lang, address] of [
  ["en", "/"],
  ["el", "/#lang=el"],
])
  test(`on a phone, on a slow 4G link with a 4× slower processor, the page in ${lang} loads steady`, async () => {
    const page = await browser.newPage();
    await page.setViewport({
      width: 412,
      height: 823,
      deviceScaleFactor: 2.6,
      isMobile: true,
      hasTouch: true,
    });
    await page.emulateNetworkConditions(PredefinedNetworkConditions["Slow 4G"]);
    await page.emulateCPUThrottling(4);
    await page.evaluateOnNewDocument(() => {
      window.shifts = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
          if (!entry.hadRecentInput) window.shifts.push([entry.startTime, entry.value]);
      }).observe({ type: "layout-shift", buffered: true });
    });
    await page.goto(`${origin}${address}`);
    await page.waitForSelector("body[data-ready=true]", { timeout: 60000 });
    await new Promise((resolve) => setTimeout(resolve, 2000)); // what fills in after
    const shifts = await page.evaluate(() => window.shifts);
    let largest = 0;
    let open = { start: -Infinity, last: -Infinity, sum: 0 };
    for (const [at, value] of shifts) {
      if (at - open.last > 1000 || at - open.start > 5000) open = { start: at, last: at, sum: 0 };
      open.sum += value;
      open.last = at;
      largest = Math.max(largest, open.sum);
    }
    assert.ok(largest < 0.1, `the layout shifted ${largest.toFixed(3)}: ${JSON.stringify(shifts)}`);
    await page.close();
  });

describe("on a phone and in a zoomed window", () => {
  // 390 by 844: a phone; 640 by 400 at scale 2: 1280 by 800 at 200 %.
  for (const [name, size] of [
    ["a phone, 390 by 844", { width: 390, height: 844 }],
    ["a window at 200 % zoom", { width: 640, height: 400, scale: 2 }],
  ]) {
    test(`${name}: the slots and the line box stay in view while typing`, async () => {
      const page = await openPage(size);
      for (let i = 0; i < 60; i++) {
        await page.type("#line", String(i % 7 === 6 ? 3 : i % 7));
        await page.keyboard.press("Enter");
        if (i % 20 === 19) {
          await settled(page);
          const boxes = await page.evaluate(() =>
            ["#slots", "#line"].map((selector) => {
              const box = document.querySelector(selector).getBoundingClientRect();
              return { selector, top: box.top, bottom: box.bottom, height: innerHeight };
            }),
          );
          for (const box of boxes)
            assert.ok(
              box.top >= 0 && box.bottom <= box.height,
              `after ${i + 1} lines ${box.selector} is out of view: ${JSON.stringify(box)}`,
            );
        }
      }
      await page.close();
    });
  }

  // A phone upright, in either language: every choice of the menu is on
  // the screen, none past the row's edge. Where the row must scroll (a
  // window too short for it to wrap), its edge shows a shadow.
  for (const [width, height, lang] of [
    [390, 844, "en"],
    [360, 740, "el"],
    [412, 823, "el"],
  ])
    test(`${width} by ${height} in ${lang}: all 7 choices show, none hidden past the edge`, async () => {
      const page = await openPage({ width, height, url: `${origin}/#lang=${lang}` });
      const { choices, hidden } = await page.evaluate(() => {
        const row = document.getElementById("menu").getBoundingClientRect();
        const buttons = [...document.querySelectorAll("[data-choice]")];
        return {
          choices: buttons.map((button) => button.textContent.split(" ")[0]),
          hidden: buttons
            .filter((button) => {
              const box = button.getBoundingClientRect();
              return (
                box.left < Math.max(row.left, 0) || box.right > Math.min(row.right, innerWidth)
              );
            })
            .map((button) => button.dataset.choice),
        };
      });
      assert.deepEqual(choices, ["0", "1", "2", "3", "4", "5", "6"]);
      assert.deepEqual(hidden, []);
      await page.close();
    });

  // In view: within the window and within the array pane's scrolled box.
  function inViewInPage(selector) {
    const box = document.querySelector(selector).getBoundingClientRect();
    const pane = document.querySelector(".array-pane").getBoundingClientRect();
    const top = Math.max(0, pane.top);
    const bottom = Math.min(innerHeight, pane.bottom);
    return {
      whole: box.top >= top - 1 && box.bottom <= bottom + 1,
      middle: (box.top + box.bottom) / 2 >= top && (box.top + box.bottom) / 2 <= bottom,
    };
  }

  // A small phone upright, in either language: after every kind of step,
  // the slots and the whole of what the step did show, with the line box.
  for (const [width, height, lang] of [
    [320, 568, "en"],
    [320, 568, "el"],
    [360, 640, "el"],
  ])
    test(`${width} by ${height} in ${lang}: each step's whole explanation shows beside its slots`, async () => {
      const page = await openPage({ width, height, url: `${origin}/#lang=${lang}` });
      const kinds = ["1", "0", "1", "4", "3 1", "3 2", "3 3", "3 4", "3 5", "3 6", "2", "5", "6"];
      for (const line of [...kinds, "4", "4", "3 7", "5", "6", "4", "4", "4", "4", "4"]) {
        await typeSession(page, `${line}\n`);
        const shown = {
          explanation: (await page.evaluate(inViewInPage, "#explanation")).whole,
          slots: (await page.evaluate(inViewInPage, "#slots")).whole,
          line: await page.$eval("#line", (e) => e.getBoundingClientRect().bottom <= innerHeight),
        };
        assert.deepEqual(shown, { explanation: true, slots: true, line: true }, `after ${line}`);
      }
      await page.close();
    });

  for (const [width, height] of [
    [320, 568],
    [390, 844],
  ]) {
    test(`${width} by ${height}: an open question shows with the slots it asks about`, async () => {
      const page = await openPage({ width, height });
      await page.click("#predict");
      await typeSession(page, "0\n3 1\n3 2\n");
      await page.waitForSelector("[data-question]:not([hidden])");
      await untilStill(page);
      assert.equal((await page.evaluate(inViewInPage, "#slots")).whole, true, "the slots");
      assert.equal(
        (await page.evaluate(inViewInPage, "#question-text")).whole,
        true,
        "the question",
      );
      await page.close();
    });

    test(`${width} by ${height}: Ring brings the ring into view`, async () => {
      const page = await openPage({ width, height });
      await typeSession(page, "0\n3 1\n3 2\n");
      await page.click("#ring-view");
      await untilStill(page);
      assert.equal((await page.evaluate(inViewInPage, "#slots")).middle, true);
      await page.close();
    });
  }

  test("a menu row that scrolls sideways shows a shadow where more waits", async () => {
    const page = await openPage({ width: 320, height: 500 });
    const row = await page.$eval("#menu", (e) => ({
      scrolls: e.scrollWidth > e.clientWidth,
      shadow: getComputedStyle(e).backgroundImage.includes("radial-gradient"),
    }));
    assert.deepEqual(row, { scrolls: true, shadow: true });
    await page.close();
  });

  test("nothing is wider than the window, from 320 pixels up", async () => {
    for (const width of [320, 390, 640]) {
      const page = await openPage({ width, height: 800 });
      await typeSession(page, "0\n3\n-2147483648\n3\n2147483647\n");
      const overflow = await page.evaluate(
        () => document.documentElement.scrollWidth - window.innerWidth,
      );
      assert.ok(overflow <= 0, `${width} px wide: ${overflow} px too wide`);
      await page.close();
    }
  });
});

// Each marker moves forward only, by any route that goes on; back along
// the same path by Previous and Undo; straight to slot 0 by a create; and
// where several steps show at once, it is put there with no glide. In the
// row and on the ring, where a wrap turns one slot on (or back), not a
// lap the other way.
describe("the markers' motion", () => {
  for (const view of ["row", "ring"])
    for (const [name, session, before, action, marker, ways] of MOTION_CASES)
      test(`${name}, ${view === "row" ? "in the row" : "on the ring"}`, async () => {
        const page = await openPage();
        await typeSession(page, session);
        if (view === "ring") await page.click("#ring-view");
        const { frames, went, said } = await markerWent(page, marker, before, action, view);
        assert.ok(ways.includes(went), said);
        if (view === "ring" && (went === "forward" || went === "back")) {
          const turned = frames
            .slice(1)
            .reduce((sum, f, i) => sum + (((f.angle - frames[i].angle + 540) % 360) - 180), 0);
          const slots = name.startsWith("create") ? 3 : 1;
          assert.ok(
            Math.abs(Math.abs(turned) - slots * 72) < 30,
            `it turned ${Math.round(turned)} degrees, not ${slots} slot(s)`,
          );
        }
        if (name.startsWith("create"))
          assert.ok(
            frames.every((f) => f.shows),
            "straight to slot 0, not off the end",
          );
        await page.close();
      });
});

test("the ring view draws the same slots and markers on a circle", async () => {
  const page = await openPage();
  await typeSession(page, "3\n1\n3\n2\n3\n3\n4\n4\n3\n4\n3\n5\n");
  await page.click("#ring-view");
  await untilStill(page);
  assert.equal(await page.$eval("#ring-view", (e) => e.getAttribute("aria-pressed")), "true");
  const seen = await page.evaluate(drawingInPage);
  assert.equal(seen.slots.length, 5);
  // Front 2, rear 0: the markers sit beside their slots on the ring.
  assert.equal(slotUnder(seen, seen.front), 2);
  assert.equal(slotUnder(seen, seen.rear), 0);
  const middles = seen.slots.map((s) => [
    (s.box.left + s.box.right) / 2,
    (s.box.top + s.box.bottom) / 2,
  ]);
  const [cx, cy] = middles.reduce(([x, y], [a, b]) => [x + a / 5, y + b / 5], [0, 0]);
  const radii = middles.map(([x, y]) => Math.hypot(x - cx, y - cy));
  for (const radius of radii) assert.ok(Math.abs(radius - radii[0]) < 2, `not a circle: ${radii}`);
  await page.close();
});

test("markers glide, except under reduced motion; the dark scheme is dark", async () => {
  const duration = (page) =>
    page.$eval('[data-marker="front"]', (e) => getComputedStyle(e).transitionDuration);
  const background = (page) => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const moving = await openPage();
  assert.notEqual(await duration(moving), "0s");
  const still = await openPage({ motion: "reduce" });
  assert.equal(await duration(still), "0s");
  const dark = await openPage({ scheme: "dark" });
  assert.notEqual(await background(dark), await background(moving));
  const [r, g, b] = (await background(dark)).match(/\d+/g).map(Number);
  assert.ok(r + g + b < 150, `the dark scheme's page is ${await background(dark)}`);
  for (const page of [moving, still, dark]) await page.close();
});

describe("axe-core finds no violation", () => {
  const runs = [
    ...["light", "dark"].flatMap((scheme) =>
      [1280, 390].map((width) => ({ scheme, width, lang: "en" })),
    ),
    { scheme: "light", width: 1280, lang: "el" },
    { scheme: "dark", width: 390, lang: "el" },
  ];
  for (const { scheme, width, lang } of runs)
    for (const [state, reach] of Object.entries(STATES))
      test(`${state}, ${width} pixels wide, ${scheme} scheme, in ${lang}`, async () => {
        const page = await openPage({
          width,
          height: 844,
          scheme,
          url: `${origin}/${lang === "el" ? "#lang=el" : ""}`,
        });
        await reach(page);
        await untilStill(page);
        const violations = await axeViolations(page);
        assert.deepEqual(violations, []);
        await page.close();
      });
});

describe("what a screen reader hears", () => {
  test("one polite live region", async () => {
    const page = await openPage();
    const live = await page.$$eval("[aria-live], [role=status], [role=log], [role=alert]", (e) =>
      e.map((x) => x.id),
    );
    assert.deepEqual(live, ["announce"]);
    await page.close();
  });

  // What is done, and all that is then announced: each step once, its
  // explanation first and what it printed as the elements in order, never
  // the prompts of the raw output.
  const CASES = [
    ["a line", ["3\n", "42\n"], "Inserted 42 into slot 0; rear moved from 0 to 1."],
    [
      "a line of five steps, each",
      ["0 3 1 3 2 5 2\n"],
      "Created the queue: front and rear are slot 0, so it is empty. The slots keep their values. " +
        "Inserted 1 into slot 0; rear moved from 0 to 1. " +
        "Inserted 2 into slot 1; rear moved from 1 to 2. " +
        "Printed the queue, oldest first: 2 elements. It printed 1, 2. " +
        "Is it full? No: it holds 2 elements.",
    ],
    [
      "the array printed, slot by slot",
      ["0\n", "3\n", "7\n", "6\n"],
      "Printed all 5 slots, stale ones included. It printed 7, 0, 0, 0, 0.",
    ],
    [
      "an empty printout",
      ["0\n", "5\n"],
      "Printed the queue: it is empty, so nothing at all, not even a line end.",
    ],
    [
      "a line that makes no step yet",
      ["3\n"],
      "The program waits for the number to insert: type it, or use insert.",
    ],
    [
      "a step back onto a printout, with where it is",
      ["0\n", "3\n", "7\n", "6\n", "3\n", "8\n", "previous"],
      "Step 3 of 4: choice 6, print the array. Printed all 5 slots, stale ones included. " +
        "It printed 7, 0, 0, 0, 0.",
    ],
    [
      "Undo, the step then in view and nothing else",
      ["0\n", "3\n", "9\n", "5\n", "undo"],
      "Step 2 of 2: choice 3, insert. Inserted 9 into slot 0; rear moved from 0 to 1.",
    ],
  ];
  for (const [name, lines, said] of CASES)
    test(name, async () => {
      const page = await openPage();
      for (const line of lines)
        if (line === "previous") await page.click("#previous");
        else if (line === "undo") {
          await page.click("#undo");
          await page.waitForFunction(
            () =>
              !document.body.dataset.busy &&
              /^Step/.test(document.getElementById("announce").textContent),
          );
        } else await typeSession(page, line);
      assert.equal(await text(page, "#announce"), said);
      await page.close();
    });

  test("the slider says which step it is at, in words", async () => {
    const page = await openPage();
    await typeSession(page, "0\n3\n1\n5\n");
    await page.click("#previous");
    assert.equal(
      await page.$eval("#step", (e) => e.getAttribute("aria-valuetext")),
      "Step 2 of 3: choice 3, insert",
    );
    await page.close();
  });

  test("a paste of many lines says how many steps it made, and the last", async () => {
    const page = await openPage();
    await paste(page, `0\n${"3\n1\n4\n".repeat(8)}2\n`);
    assert.equal(
      await text(page, "#announce"),
      "18 steps; the last: Is it full? No: it holds 0 elements.",
    );
    await page.close();
  });
});

test("the page carries its licence", async () => {
  const page = await openPage();
  assert.match(await text(page, "footer"), /MIT licence/);
  await page.close();
});

test("copy output says that it copied, and falls back where the clipboard is missing", async () => {
  const context = browser.defaultBrowserContext();
  await context.overridePermissions(origin, ["clipboard-read", "clipboard-write"]);
  const page = await openPage();
  await typeSession(page, "0\n");
  await page.click("#raw summary");
  await page.click("#copy-output");
  await page.waitForFunction(() => document.getElementById("copy-status").textContent !== "");
  const output = await text(page, "#output");
  assert.equal(await text(page, "#copy-status"), `Copied the output: ${output.length} bytes.`);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), output);

  // As on a plain-http school server: no clipboard API, and no copy command.
  await page.evaluate(() => {
    Object.defineProperty(navigator, "clipboard", { value: undefined });
    document.execCommand = () => false;
    document.getElementById("copy-status").textContent = "";
  });
  await page.click("#copy-output");
  await page.waitForFunction(() => document.getElementById("copy-status").textContent !== "");
  assert.match(await text(page, "#copy-status"), /the output is selected/);
  assert.equal(await page.evaluate(() => String(getSelection())), output);
  await page.close();
});

describe("where the page cannot run, it says why and what to do", () => {
  test("the site's files opened from disk", async () => {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(join(SITE, "index.html")).href);
    await page.waitForSelector("#notice:not([hidden])");
    assert.match(await text(page, "#notice"), /opened from disk.*TestQueue\.html/s);
    await page.close();
  });
  test("JavaScript turned off", async () => {
    const page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(`${origin}/`);
    const shown = await page.$eval("noscript", (e) => e.textContent);
    assert.match(shown, /JavaScript, which is turned off/);
    const rendered = await page.evaluate(
      () => document.querySelector("noscript p")?.getBoundingClientRect().height ?? -1,
    );
    assert.ok(rendered !== 0, "the noscript notice is shown");
    await page.close();
  });
});

test("the page asks for nothing but its own files", () => {
  const served = requests.filter((url) => url.startsWith(origin));
  assert.ok(served.length > 0);
  for (const url of requests.filter(
    (url) => !url.startsWith("file:") && !url.startsWith("data:"),
  )) {
    const parsed = new URL(url);
    assert.equal(parsed.origin, origin, url);
    assert.ok(SITE_FILES.includes(parsed.pathname), url);
  }
});

test("the server answers a malformed address with 400 and goes on serving", async () => {
  const status = (path) =>
    new Promise((resolve, reject) => {
      const asked = request(`${origin}${path}`, (response) => {
        response.resume();
        resolve(response.statusCode);
      });
      asked.on("error", reject);
      asked.end();
    });
  assert.equal(await status("/%E0%A4%A"), 400);
  assert.equal(await status("/index.html"), 200);
  assert.equal(await status("/../../etc/passwd"), 404);
});

// Sent as raw bytes: a client would clean the path up before sending it.
test("the server refuses a path that climbs out of its folder, however it is escaped", async () => {
  const rawStatus = (path) =>
    new Promise((resolve, reject) => {
      const socket = connect(Number(new URL(origin).port), "127.0.0.1", () =>
        socket.write(`GET ${path} HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n`),
      );
      let reply = "";
      socket.on("data", (chunk) => (reply += chunk));
      socket.on("end", () => resolve(Number(reply.split(" ")[1])));
      socket.on("error", reject);
    });
  const climb = "/..%2f".repeat(12) + "etc%2fpasswd";
  assert.equal(await rawStatus(climb), 403);
  assert.equal(await rawStatus("/index.html"), 200);
});
