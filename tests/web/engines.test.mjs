// The page in the two other engines people use: Firefox, and WebKit, the
// engine of Safari and of every browser on an iPad or iPhone. In each,
// every plain-text session file typed line by line gives the native
// program's output, the wrap-around session is drawn right at every step
// with the code lines gcov says it ran, predict mode asks and scores, Undo
// takes back a step at a time, a marker moves forward by every route that
// goes on and back by Previous and Undo, a link's exercise asks at each
// Next, the code sits beside the picture with the named function's lines
// in view, and the page in Greek has no English left. (browser.test.mjs
// tests the page in Chromium in full.)
//
// WebKit runs on a display: run this under xvfb-run.

import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { after, before, describe, test as nodeTest } from "node:test";

import { serve } from "../../web/serve.mjs";
import {
  assertDrawn,
  codeBesidePictureInPage,
  drawingInPage,
  LATIN_WORD,
  firefoxEngine,
  ranInPage,
  showStepInPage,
  untilStill,
  webkitEngine,
  wordsOutsideExceptions,
  CODE_KINDS,
  MOTION_CASES,
  markerWent,
  namedFunctionInViewInPage,
} from "./browsers.mjs";
import {
  SITE,
  gcovRanPerStep,
  linesOf,
  marksAmong,
  nativeWaitingOutput,
  plainTextSessions,
  sessionFiles,
  stepsWorkedOut,
} from "./sessions.mjs";

let server;
let origin;
before(async () => {
  server = await serve(SITE, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
});
after(() => server?.close());

async function typeSession(page, text) {
  const { lines, unsent } = linesOf(text);
  for (const line of lines) {
    if (await page.evaluate(() => document.getElementById("line").disabled)) return;
    await page.typeLine("#line", line);
  }
  void unsent; // a last line without a line end is never sent
  // The page has worked through the lines once it is no longer busy.
  for (let i = 0; await page.evaluate(() => Boolean(document.body.dataset.busy)); i++) {
    if (i > 200) throw new Error("the page stayed busy");
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

for (const [name, start] of [
  ["Firefox", firefoxEngine],
  ["WebKit", webkitEngine],
]) {
  describe(name, () => {
    let engine;
    let page;
    before(async () => {
      engine = await start();
      page = await engine.newPage();
    });
    after(async () => {
      await page?.close();
      await engine?.close();
      for (const [title, error] of again)
        console.log(`${name}'s driver lost its page, and this ran again: ${title}\n${error}`);
    });
    // WebKit's web process now and then crashes on a busy machine (its
    // browser writes "WebProcess CRASHED"): an "unknown error", and every
    // call after it fails alike. The test then runs once more, on a new
    // page, and is named at the end with what the driver and its browser
    // wrote; a test's own failure is never run again.
    const again = [];
    const test = (title, ...rest) => {
      const body = rest.pop();
      nodeTest(title, ...rest, async (context) => {
        try {
          await body(context);
        } catch (error) {
          if (!/^WebDriver .*"unknown error"/.test(error.message)) throw error;
          again.push([title, error.message]);
          await page?.close().catch(() => {});
          page = await engine.newPage();
          await body(context);
        }
      });
    };

    for (const file of plainTextSessions()) {
      test(`${file.name}: #output is the native program's output`, async () => {
        await page.open(`${origin}/`);
        await typeSession(page, file.input.toString("latin1"));
        const output = await page.evaluate(() => document.getElementById("output").textContent);
        assert.equal(output, await nativeWaitingOutput(file.input));
      });
    }

    test("the wrap-around session, drawn at every step", async () => {
      const table = stepsWorkedOut("wrap_around");
      await page.open(`${origin}/`);
      const input = sessionFiles().find((s) => s.name === "wrap_around").input;
      await typeSession(page, input.toString("latin1"));
      for (let k = 1; k <= table.length; k++) {
        await page.evaluate(showStepInPage, k);
        await untilStill(page);
        assertDrawn(await page.evaluate(drawingInPage), table[k - 1], `step ${k}`);
      }
    });

    test("predict mode: questions held back, answered right and then wrong", async () => {
      await page.open(`${origin}/`);
      await page.evaluate(() => document.getElementById("predict").click());
      await typeSession(page, "0\n3\n6\n");
      const asking = () =>
        page.evaluate(() => ({
          asked: !document.querySelector("[data-question]").hidden,
          slot0: document.querySelector('[data-slot="0"]').textContent,
          output: document.getElementById("output").textContent,
        }));
      assert.deepEqual(await asking(), {
        asked: true,
        slot0: "0",
        output: "epilogh 0-6:... klhsh DhmiourgiaOura\nepilogh 0-6:Read input:",
      });
      // Where rear will be after 6 goes into slot 0.
      await page.evaluate(() => document.querySelector('[data-slot="1"]').click());
      const verdict = () =>
        page.evaluate(() => [
          document.querySelector("[data-verdict]").dataset.verdict,
          document.querySelector("[data-score]").textContent.match(/\d+/g).join(" of "),
          document.querySelector('[data-slot="0"]').textContent,
        ]);
      assert.deepEqual(await verdict(), ["right", "1 of 1", "6"]);
      await typeSession(page, "1\n");
      await page.evaluate(() => document.querySelector('[data-answer="yes"]').click());
      assert.deepEqual(await verdict(), ["wrong", "1 of 2", "6"]);
      assert.match(
        await page.evaluate(() => document.querySelector("[data-why]").textContent),
        /front 0 ≠ rear 1: not empty/,
      );
      // What choice 6 will print, among the misreadings of the array.
      await typeSession(page, "6\n");
      const printouts = await page.evaluate(() =>
        [...document.querySelectorAll("[data-answer^=print]")].map((b) => b.textContent),
      );
      assert.ok(printouts.includes("6-0-0-0-0-") && printouts.length >= 3, printouts.join(" "));
      await page.evaluate(() =>
        [...document.querySelectorAll("[data-answer^=print]")]
          .find((b) => b.textContent === "6-0-0-0-0-")
          .click(),
      );
      assert.deepEqual(await verdict(), ["right", "2 of 3", "6"]);
    });

    test("a predict exercise from a link: each Next asks before it shows", async () => {
      const share = await import("../../web/share.js");
      const input = await share.encodeInput(new TextEncoder().encode("0\n3\n1\n3\n2\n"));
      await page.open(`${origin}/`);
      await page.open(`${origin}/${share.fragmentOf(input, 0, { lang: "en", predict: true })}`);
      const state = () =>
        page.evaluate(() => ({
          busy: Boolean(document.body.dataset.busy),
          max: Number(document.getElementById("step").max),
          asked: !document.querySelector("[data-question]").hidden,
          slots: [...document.querySelectorAll("[data-slot]")].map((s) => s.textContent).join(""),
          more: document.getElementById("next").getAttribute("aria-disabled") === "false",
        }));
      const when = async (wanted, what) => {
        let now;
        for (let i = 0; i < 100; i++) {
          now = await state();
          if (!now.busy && wanted(now)) return now;
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        assert.fail(`${what}: ${JSON.stringify(now)}`);
      };
      const click = (selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
      await when((s) => s.max === 0 && s.more, "the link runs nothing ahead");
      await click("#next");
      await when((s) => s.max === 1 && !s.asked, "create asks nothing");
      for (const [slot, slots] of [
        ["1", "10000"],
        ["2", "12000"],
      ]) {
        await click("#next");
        await when((s) => s.asked && s.slots === (slot === "1" ? "00000" : "10000"), "asks first");
        await click(`[data-answer="${slot}"]`);
        await when((s) => !s.asked && s.slots === slots, "shows once answered");
      }
      const done = await when((s) => !s.more, "the exercise ends");
      assert.equal(done.max, 3);
      assert.equal(
        await page.evaluate(() => document.querySelector("[data-score]").textContent),
        "Predictions right: 2 of 2",
      );
    });

    test("Undo takes back a step at a time, down to none, the ending choice too", async () => {
      await page.open(`${origin}/`);
      await typeSession(page, "0\n3 1 5 9\n");
      const steps = () =>
        page.evaluate(async () => {
          await new Promise((resolve) => setTimeout(resolve, 50));
          while (document.body.dataset.busy)
            await new Promise((resolve) => setTimeout(resolve, 20));
          return Number(document.getElementById("step").max);
        });
      for (let left = 3; left >= 0; left--) {
        await page.evaluate(() => document.getElementById("undo").click());
        assert.equal(await steps(), left);
      }
      await typeSession(page, "3\n8\n");
      assert.equal(await steps(), 1, "the session goes on");
    });

    for (const [name, session, before, action, marker, ways] of MOTION_CASES)
      test(
        `the markers' motion: ${name}, in the row and on the ring`,
        {
          // Firefox hands a paste event made by a script no clipboard data.
          skip:
            action.paste !== undefined && start === firefoxEngine
              ? "Firefox gives a scripted paste no data: Chromium and WebKit test the paste"
              : false,
        },
        async () => {
          for (const view of ["row", "ring"]) {
            await page.open(`${origin}/`);
            await typeSession(page, session);
            if (view === "ring")
              await page.evaluate(() => document.getElementById("ring-view").click());
            const { went, said } = await markerWent(page, marker, before, action, view);
            assert.ok(ways.includes(went), said);
          }
        },
      );

    test("on a laptop the slots, the words, a lit code line and the line box show at once", async () => {
      await page.resize(1280, 900);
      await page.open(`${origin}/`);
      for (const line of ["0", "3 1", "4", "2"]) {
        await typeSession(page, `${line}\n`);
        await new Promise((resolve) => setTimeout(resolve, 100));
        const { out, spacing } = await page.evaluate(codeBesidePictureInPage);
        assert.deepEqual(out, [], `after ${line}`);
        assert.ok(spacing <= 1.75, `code lines ${spacing.toFixed(2)} font sizes apart`);
      }
    });

    test("the code panel keeps the lit lines of the function it names in view, marked", async () => {
      await page.resize(1280, 900);
      await page.open(`${origin}/`);
      for (const [line, name] of CODE_KINDS) {
        await typeSession(page, `${line}\n`);
        await new Promise((resolve) => setTimeout(resolve, 400));
        const seen = await page.evaluate(namedFunctionInViewInPage, name);
        assert.ok(seen.lit > 0, `${name} ran`);
        assert.ok(seen.inPanel && seen.onScreen, `after ${line}: ${JSON.stringify(seen)}`);
        assert.match(seen.mark, /▶/);
      }
    });

    test("in Greek: no Latin word outside the exceptions, mid-session and ended", async () => {
      await page.open(`${origin}/#lang=el`);
      await typeSession(page, "0\n3\n5\nx\n4\n2\n");
      assert.equal(await page.evaluate(() => document.documentElement.lang), "el");
      assert.deepEqual(await page.evaluate(wordsOutsideExceptions, LATIN_WORD), []);
      // Rear wraps round, then front: the sentences that say so.
      await typeSession(page, "0\n3\n1\n3\n2\n3\n3\n3\n4\n4\n3\n5\n");
      assert.match(
        await page.evaluate(() => document.getElementById("explanation").textContent),
        /κυκλικά/,
      );
      assert.deepEqual(await page.evaluate(wordsOutsideExceptions, LATIN_WORD), []);
      await typeSession(page, "4\n4\n4\n4\n");
      assert.match(
        await page.evaluate(() => document.getElementById("explanation").textContent),
        /κυκλικά/,
      );
      assert.deepEqual(await page.evaluate(wordsOutsideExceptions, LATIN_WORD), []);
      await typeSession(page, "8\n");
      assert.deepEqual(await page.evaluate(wordsOutsideExceptions, LATIN_WORD), []);
    });

    test("the wrap-around session: the code lines marked at every step are gcov's", async () => {
      const input = sessionFiles().find((s) => s.name === "wrap_around").input;
      const { perStep, counted } = await gcovRanPerStep(new Uint8Array(input));
      await page.open(`${origin}/`);
      await typeSession(page, input.toString("latin1"));
      for (let k = 1; k <= perStep.length; k++) {
        await page.evaluate(showStepInPage, k);
        const marked = await page.evaluate(ranInPage);
        assert.deepEqual(marksAmong(marked, counted), [...perStep[k - 1]].sort(), `step ${k}`);
      }
    });
  });
}

// The living processes of a process group, read from /proc.
function livingInGroup(group) {
  const living = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, "utf8");
    } catch {
      continue; // ended meanwhile
    }
    const nameEnd = stat.lastIndexOf(")");
    const [state, , processGroup] = stat.slice(nameEnd + 2).split(" ");
    if (Number(processGroup) === group && state !== "Z" && state !== "X")
      living.push({ pid: Number(entry), name: stat.slice(stat.indexOf("(") + 1, nameEnd) });
  }
  return living;
}

// WebKit's web process may crash on a busy machine. A new page must work
// after it, and closing the engine must leave none of its processes: the
// crashed page's browser, forgotten by the driver, once lived on holding
// the driver's output open, and this file's run never ended.
describe("WebKit, when its page crashes", () => {
  nodeTest("a new page works, and nothing of it runs once it is closed", async () => {
    const engine = await webkitEngine();
    const group = engine.processGroup;
    try {
      const page = await engine.newPage();
      await page.open(`${origin}/`);
      const web = livingInGroup(group).filter(({ name }) => name.startsWith("WebKitWebProc"));
      assert.equal(web.length, 1, "the page's web process");
      const typing = page.typeLine("#line", "1".repeat(2000)).catch(() => {});
      await new Promise((resolve) => setTimeout(resolve, 200));
      process.kill(web[0].pid, "SIGKILL");
      await typing; // it may fail, or have been done: either is the driver's to say
      await page.close(); // the driver keeps one session at a time
      const next = await engine.newPage();
      await next.open(`${origin}/`);
      await typeSession(next, "0\n");
      assert.match(
        await next.evaluate(() => document.getElementById("output").textContent),
        /DhmiourgiaOura/,
      );
    } finally {
      await engine.close();
    }
    for (let i = 0; livingInGroup(group).length > 0; i++) {
      if (i > 100) assert.fail(`still running: ${JSON.stringify(livingInGroup(group))}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  });
});
