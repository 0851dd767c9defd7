// The page keeps every session, in headless Chromium: input of any size
// either goes in whole, in time linear in its size, or is refused at once
// with what to do; links keep their address while they replay, and a
// broken one says why; the page works embedded in a course site's
// sandboxed frame; the view follows new input; a button pressed during a
// paste waits its turn; Undo takes back whole steps and stops a paste
// first; text comes back as it was typed; and every line, and every step
// the learner moves to, is heard.

import "./deflate-raw.mjs";
import assert from "node:assert/strict";
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { serve } from "../../web/serve.mjs";
import { encodeSession } from "../../web/share.js";
import { explain } from "../../web/explain.js";
import { loadTestQueue } from "../../web/testqueue.js";
import {
  crowdingInPage,
  showStepInPage,
  launchChromium,
  openChromiumPage,
  paste,
  settled,
  text,
  typeSession,
} from "./browsers.mjs";
import { SINGLE_FILE, SITE, deflatedZeros, nativeWaitingOutput } from "./sessions.mjs";

const encoder = new TextEncoder();
let server;
let origin;
let singleServer; // the one-file page, on an origin of its own
let singleOrigin;
let browser;
let program;
let scratch;

before(async () => {
  server = await serve(SITE, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  scratch = mkdtempSync(join(tmpdir(), "testqueue-keeping-"));
  copyFileSync(SINGLE_FILE, join(scratch, "TestQueue.html"));
  singleServer = await serve(scratch, 0);
  singleOrigin = `http://127.0.0.1:${singleServer.address().port}`;
  browser = await launchChromium();
  program = await loadTestQueue(readFileSync(join(SITE, "testqueue.wasm")));
});

after(async () => {
  await browser?.close();
  server?.close();
  singleServer?.close();
  rmSync(scratch, { recursive: true, force: true });
});

const openPage = (options = {}) => openChromiumPage(browser, { url: `${origin}/`, ...options });
const stepCount = (page) => page.$eval("#step", (e) => Number(e.max));
const shownStep = (page) => page.$eval("#step", (e) => Number(e.value));

// The module's word on a session, under node.
async function modelOf(input) {
  const session = await program.startSession();
  session.send(new Uint8Array(0));
  session.send(typeof input === "string" ? encoder.encode(input) : input);
  return session;
}

// Pastes and, in the same turn, does more: what a learner does while a
// long paste is still being worked through.
function pasteThen(page, data, then) {
  return page.evaluate(
    (data, then) => {
      const transfer = new DataTransfer();
      transfer.setData("text/plain", data);
      const box = document.getElementById("line");
      box.focus();
      box.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }),
      );
      new Function(then)();
    },
    data,
    then,
  );
}

describe("input of any size", () => {
  test("a paste of 200,000 lines goes in whole, with its progress shown", async () => {
    const page = await openPage();
    const lines = "1\n".repeat(200_000);
    await pasteThen(page, lines, "");
    const progress = await page.$eval("#status", (e) => e.textContent);
    assert.match(progress, /Working through the lines: [\d,]+ of 200000/);
    await settled(page);
    assert.equal(await stepCount(page), 200_000);
    const output = await text(page, "#output");
    assert.equal(output.length, "epilogh 0-6:".length * 200_001 + "... kenh\n".length * 200_000);
    await page.close();
  });

  test("a file or a paste past the limit is refused at once, with the limit and what to do", async () => {
    const page = await openPage();
    const big = join(scratch, "big.bin");
    const bytes = new Uint8Array(50 << 20);
    for (let i = 0; i < bytes.length; i += 4099) bytes[i] = i & 0xff;
    writeFileSync(big, bytes);
    const started = Date.now();
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(".file-button")]);
    await chooser.accept([big]);
    await page.waitForSelector("#notice:not([hidden])");
    assert.ok(Date.now() - started < 5000, "at once");
    const said = await text(page, "#notice");
    assert.match(said, /52,428,800 bytes/);
    assert.match(said, /at most 4,194,304/);
    assert.match(said, /terminal/);
    assert.equal(await stepCount(page), 0, "nothing went in");
    await page.evaluate(() => (document.getElementById("notice").hidden = true));
    await pasteThen(page, "x\n".repeat(3 << 20), "");
    assert.match(await text(page, "#notice"), /6,291,456 bytes/);
    assert.equal(await stepCount(page), 0);
    await page.close();
  });
});

describe("links", () => {
  test("a link of 100,000 lines keeps its address while it replays, and a reload restores it all", async () => {
    const input = encoder.encode("3\n1\n4\n".repeat(33_334));
    const fragment = await encodeSession(input, 5);
    const page = await browser.newPage();
    await page.goto(`${origin}/${fragment}`);
    const seen = new Set();
    while (!(await page.evaluate(() => document.body.dataset.ready))) {
      seen.add(await page.evaluate(() => location.hash));
      await new Promise((r) => setTimeout(r, 20));
    }
    await settled(page);
    await new Promise((r) => setTimeout(r, 400)); // past the address's own delay
    seen.add(await page.evaluate(() => location.hash));
    assert.deepEqual([...seen], [fragment], "the address stayed the link");
    const model = await modelOf(input);
    assert.equal(await stepCount(page), model.stepCount);
    assert.equal(await shownStep(page), 5);
    await page.reload();
    await page.waitForSelector("body[data-ready=true]");
    await settled(page);
    assert.equal(await stepCount(page), model.stepCount);
    await page.close();
  });

  for (const [fragment, why] of [
    ["#deflated=!!!!", /cut short or mistyped/],
    ["#step=5", /cut short or mistyped/],
    ["#hello", /holds no TestQueue session/],
  ])
    test(`${fragment} says why it holds no session, keeps the address, and starts afresh`, async () => {
      const page = await openPage({ url: `${origin}/${fragment}` });
      assert.match(await text(page, "#notice"), why);
      assert.match(await text(page, "#announce"), why, "and a screen reader hears it");
      await new Promise((r) => setTimeout(r, 400));
      assert.equal(await page.evaluate(() => location.hash), fragment);
      await typeSession(page, "1\n");
      assert.equal(await stepCount(page), 1, "a fresh session runs");
      await page.close();
    });

  // 800 MiB of zeros, deflated into a link of about a megabyte: inflated
  // no further than the page takes, refused, said, and a fresh session.
  // (How fast, and in how much memory: bench/run_web_benchmark.sh.)
  test("a link that would inflate to 800 MiB is refused, and a fresh session runs", async () => {
    const page = await openPage({ url: `${origin}/#deflated=${await deflatedZeros(800 << 20)}` });
    await page.waitForSelector("#notice:not([hidden])");
    assert.match(await text(page, "#notice"), /larger than the page takes/);
    assert.match(await text(page, "#announce"), /larger than the page takes/);
    await typeSession(page, "1\n");
    assert.equal(await stepCount(page), 1, "a fresh session runs");
    await page.close();
  });

  test("a link's last line without its line end waits in the line box", async () => {
    const page = await openPage({ url: `${origin}/#input=3%0A7` });
    await settled(page);
    assert.equal(await page.$eval("#line", (e) => e.value), "7");
    assert.match(await text(page, "#status"), /number to insert/);
    await page.close();
  });

  test("a session past the longest link says so, and the address holds no other session", async () => {
    const page = await openPage();
    let state = 7;
    let input = "";
    while (input.length < 3_500_000) {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      input += `3\n${state}\n`;
    }
    await paste(page, input);
    await page.waitForFunction(() =>
      /too long for a link/.test(document.getElementById("link-status").textContent),
    );
    assert.match(await text(page, "#link-status"), /the longest is 1,000,000 characters/);
    await page.click("#copy-link");
    assert.match(await text(page, "#link-status"), /save its input as a file/);
    assert.doesNotMatch(await page.evaluate(() => location.hash), /input=|deflated=/);
    await page.close();
  });

  test("Copy link gives the session's address, which opens the same session", async () => {
    const page = await openPage();
    await typeSession(page, "0\n3\n5\n3\n6\n4\n");
    await browser
      .defaultBrowserContext()
      .overridePermissions(origin, ["clipboard-read", "clipboard-write"]);
    await page.click("#copy-link");
    await page.waitForFunction(() => document.getElementById("link-status").textContent);
    const link = await page.evaluate(() => navigator.clipboard.readText());
    assert.ok(link.startsWith(`${origin}/#step=4&`), link);
    const again = await openPage({ url: link });
    await settled(again);
    assert.equal(await text(again, "#output"), await text(page, "#output"));
    assert.equal(await shownStep(again), 4);
    await page.close();
    await again.close();
  });
});

describe("embedded in a course site's sandboxed frame", () => {
  async function framed(src, sandbox) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 900 });
    await page.setContent(
      `<!doctype html><title>course</title><iframe src="${src}" sandbox="${sandbox}" style="width:1200px;height:850px"></iframe>`,
    );
    const frame = await (await page.$("iframe")).contentFrame();
    return { page, frame };
  }

  for (const [where, sandbox] of [
    ["the one-file page", "allow-scripts"],
    ["the one-file page", "allow-scripts allow-same-origin"],
    ["the served site", "allow-scripts allow-same-origin"],
  ])
    test(`${where} under sandbox="${sandbox}": typing, buttons, Undo, stepping, links and files`, async () => {
      const src = where === "the served site" ? `${origin}/` : `${singleOrigin}/TestQueue.html`;
      const { page, frame } = await framed(src, sandbox);
      await frame.waitForSelector("body[data-ready=true]");
      await frame.type("#line", "0");
      await page.keyboard.press("Enter");
      await frame.type("#line", "3");
      await frame.click("#send-line");
      await frame.type("#line", "5");
      await page.keyboard.press("Enter");
      await frame.click('[data-choice="3"]');
      await frame.click('[data-choice="4"]');
      await frame.waitForFunction(() => !document.body.dataset.busy);
      const typed = "0\n3\n5\n3\n7\n4\n";
      assert.equal(await text(frame, "#output"), await nativeWaitingOutput(Buffer.from(typed)));
      await frame.click("#undo");
      await frame.waitForFunction(() => Number(document.getElementById("step").max) === 3);
      await frame.click("#previous");
      assert.equal(await shownStep(frame), 2);
      await frame.click("#copy-link");
      await frame.waitForFunction(() => document.getElementById("link-status").textContent);
      const link = await frame.evaluate(() => {
        const box = document.getElementById("link-text");
        return box.hidden ? null : box.value;
      });
      if (link !== null) assert.match(link, /^#step=2&input=/);
      assert.match(await text(frame, "#link-status"), /link/);
      const file = join(scratch, "framed.txt");
      writeFileSync(file, "1\n2\n");
      const [chooser] = await Promise.all([page.waitForFileChooser(), frame.click(".file-button")]);
      await chooser.accept([file]);
      await frame.waitForFunction(() => Number(document.getElementById("step").max) === 5);
      await frame.click("#raw summary");
      await frame.click("#save-output");
      assert.match(await text(frame, "#copy-status"), /blocks downloads/);
      await page.close();
    });

  test('the served site under sandbox="allow-scripts" says at once that the frame blocks it', async () => {
    const { page, frame } = await framed(`${origin}/`, "allow-scripts");
    await frame.waitForSelector("#notice:not([hidden])", { timeout: 3000 });
    const said = await text(frame, "#notice");
    assert.match(said, /frame that keeps it from loading its program/);
    assert.match(said, /TestQueue\.html/);
    await page.close();
  });
});

describe("following, buttons during a paste, and Undo", () => {
  test("new input while stepped back brings the view and the console to the latest step", async () => {
    const page = await openPage({ height: 700 });
    await typeSession(page, "0\n" + "3\n1\n4\n".repeat(6));
    for (let i = 0; i < 10; i++) await page.click("#previous");
    assert.equal(await shownStep(page), (await stepCount(page)) - 10);
    await page.evaluate(() => (document.getElementById("console").scrollTop = 0));
    await typeSession(page, "3\n9\n");
    const count = await stepCount(page);
    assert.equal(await shownStep(page), count);
    const model = await modelOf("0\n" + "3\n1\n4\n".repeat(6) + "3\n9\n");
    const words = explain(model.step(count));
    assert.equal(await text(page, "#explanation"), words);
    assert.match(await text(page, "#announce"), new RegExp(words.replace(/[.;]/g, ".")));
    const atEnd = await page.$eval(
      "#console",
      (e) => e.scrollTop + e.clientHeight >= e.scrollHeight - 2,
    );
    assert.ok(atEnd, "the console shows its last line");
    await page.close();
  });

  test("a button pressed during a paste sends its lines after the paste, as things then stand", async () => {
    const page = await openPage();
    const pasted = "1\n".repeat(20_000) + "3\n";
    await pasteThen(page, pasted, 'document.querySelector("[data-choice=\\"3\\"]").click()');
    await settled(page);
    const model = await modelOf(pasted + "7\n");
    assert.equal(await stepCount(page), model.stepCount);
    assert.equal(
      await text(page, "#output"),
      await nativeWaitingOutput(Buffer.from(pasted + "7\n")),
    );
    assert.match(await text(page, "#status"), /waits for a choice/);
    await page.close();
  });

  test("Undo takes back the insert button's two lines as one step", async () => {
    const page = await openPage();
    await typeSession(page, "0\n");
    await page.click('[data-choice="3"]');
    await settled(page);
    assert.equal(await stepCount(page), 2);
    await page.click("#undo");
    await settled(page);
    assert.equal(await stepCount(page), 1);
    assert.equal(await text(page, "#output"), await nativeWaitingOutput(Buffer.from("0\n")));
    assert.match(await text(page, "#status"), /waits for a choice/);
    assert.equal(await page.$eval('[data-choice="4"]', (e) => e.disabled), false);
    await page.close();
  });

  test("Undo during a paste stops it, and says how much was sent", async () => {
    const page = await openPage();
    await pasteThen(page, "1\n".repeat(100_000), 'document.getElementById("undo").click()');
    await settled(page);
    const said = await text(page, "#status");
    const [sent, of] = said.match(/[\d,]+/g).map((n) => Number(n.replace(/,/g, "")));
    assert.match(said, /Stopped the paste/);
    assert.equal(of, 100_000);
    assert.ok(sent < of, said);
    const count = await stepCount(page);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await stepCount(page), count, "nothing more went in");
    assert.equal(count, sent, "each line sent made its step");
    await page.close();
  });

  test("é comes back as é after Undo and from a link, and is told as one character", async () => {
    const page = await openPage();
    await typeSession(page, "é\n1\n");
    assert.match(await text(page, "#console"), /epilogh 0-6:é\n/);
    await page.click("#undo");
    await settled(page);
    assert.match(await text(page, "#console"), /epilogh 0-6:é\n/);
    assert.doesNotMatch(await text(page, "#console"), /Ã/);
    await page.click("#previous");
    assert.match(
      await text(page, "#explanation"),
      /“\\xC3” \(the first byte of “é”\) is not a number/,
    );
    const link = await openPage({ url: `${origin}/#input=%C3%A9%0A` });
    await settled(link);
    assert.match(await text(link, "#console"), /epilogh 0-6:é\n/);
    await page.close();
    await link.close();
  });
});

describe("heard", () => {
  test("a line that ends the session says that it ended", async () => {
    const page = await openPage();
    await typeSession(page, "9\n");
    assert.match(await text(page, "#announce"), /The session has ended: 9 is no choice/);
    await page.close();
  });

  test("a line that makes no step says what the program waits for", async () => {
    const page = await openPage();
    await typeSession(page, "3\n");
    assert.match(await text(page, "#announce"), /waits for the number to insert/);
    await page.close();
  });

  test("Previous, Next and the slider say the step they show", async () => {
    const page = await openPage();
    await typeSession(page, "0\n3\n5\n4\n");
    const model = await modelOf("0\n3\n5\n4\n");
    for (const [act, k] of [
      [() => page.click("#previous"), 2],
      [() => page.click("#previous"), 1],
      [() => page.click("#next"), 2],
      [
        () =>
          page.evaluate(() => {
            const range = document.getElementById("step");
            range.value = "3";
            range.dispatchEvent(new Event("input", { bubbles: true }));
          }),
        3,
      ],
    ]) {
      await act();
      const said = await text(page, "#announce");
      assert.match(said, new RegExp(`Step ${k} of 3`));
      assert.ok(said.includes(explain(model.step(k))), said);
    }
    await page.close();
  });

  test("the legend says left behind only where a removal left a slot", async () => {
    const page = await openPage();
    assert.doesNotMatch(await text(page, ".legend"), /left behind/);
    await typeSession(page, "0\n");
    assert.doesNotMatch(await text(page, ".legend"), /left behind/);
    assert.match(await text(page, ".legend"), /no insert has written it yet/);
    assert.match(await page.$eval(".cell", (e) => e.getAttribute("aria-label")), /not written yet/);
    await typeSession(page, "3\n1\n4\n");
    assert.match(await text(page, ".legend"), /left behind by a removal/);
    assert.match(await page.$eval(".cell", (e) => e.getAttribute("aria-label")), /stale/);
    await typeSession(page, "3\n2\n3\n3\n3\n4\n3\n5\n");
    assert.match(await text(page, ".legend"), /stale: left behind/);
    await page.close();
  });
});

describe("every screen", () => {
  const SIZES = [
    [320, 256, 1],
    [390, 844, 2],
    [844, 390, 2],
    [640, 330, 2], // 1280 by 660 at 200 %
    [1024, 768, 1],
    [1280, 800, 1],
    [1366, 768, 1],
    [1920, 1080, 1],
  ];
  const STATUS_IN_VIEW = ["1280x800", "1366x768", "1024x768", "390x844", "844x390", "640x330"];
  for (const [width, height, scale] of SIZES)
    test(`${width}×${height}: nothing overlaps, in both views and both schemes; targets are 24 px`, async () => {
      for (const scheme of ["light", "dark"])
        for (const view of ["row", "ring"]) {
          const page = await openPage({ width, height, scale, scheme });
          await typeSession(page, "0\n3\n1\n3\n22\n3\n333\n3\n-2147483648\n4\n");
          if (view === "ring") await page.click("#ring-view");
          await page.evaluate(() => new Promise((r) => setTimeout(r, 350))); // the glide
          const where = `${width}×${height}, ${view}, ${scheme}`;
          const { overlaps, small } = await page.evaluate(crowdingInPage);
          assert.deepEqual(overlaps, [], where);
          assert.deepEqual(small, [], where);
          if (STATUS_IN_VIEW.includes(`${width}x${height}`)) {
            const out = await page.evaluate(() =>
              ["#status", "#line"].filter((selector) => {
                const box = document.querySelector(selector).getBoundingClientRect();
                return (
                  box.top < 0 || box.bottom > innerHeight || box.left < 0 || box.right > innerWidth
                );
              }),
            );
            assert.deepEqual(out, [], `${where}: in view without scrolling`);
          }
          await page.close();
        }
    });

  // Every full state, one for each slot front may be at, reached by taking
  // one element out and putting one in: front and rear on neighbouring
  // slots, wrapped round or not.
  const FULL = "0\n3\n11\n3\n-2147483648\n3\n33\n3\n44\n";
  const TURN = "4\n3\n-2147483648\n";
  const FULL_STEPS = [5, 7, 9, 11, 13]; // the steps where front is 0, 1, 2, 3 and 4
  const DRAWING_SIZES = [
    [320, 568, 1],
    [320, 256, 1],
    [640, 360, 2], // 1280 by 720 at 200 %
    [844, 390, 1],
    ...SIZES,
  ];
  for (const [width, height, scale] of DRAWING_SIZES)
    test(`${width}×${height} at ${scale}×: every full state is drawn with nothing overlapping or off the screen`, async () => {
      for (const view of ["row", "ring"]) {
        const page = await openPage({ width, height, scale, motion: "reduce" });
        await paste(page, FULL + TURN.repeat(4));
        if (view === "ring") await page.click("#ring-view");
        for (const [front, k] of FULL_STEPS.entries()) {
          await page.evaluate(showStepInPage, k);
          const where = `${width}×${height}, ${view}, front ${front}`;
          const drawn = await page.evaluate(() => ({
            front: document.querySelector('[data-marker="front"]').dataset.index,
            rear: document.querySelector('[data-marker="rear"]').dataset.index,
          }));
          assert.deepEqual(drawn, { front: String(front), rear: String((front + 4) % 5) }, where);
          const { overlaps } = await page.evaluate(crowdingInPage);
          assert.deepEqual(overlaps, [], where);
          const sideways = await page.evaluate(() =>
            [...document.querySelectorAll("[data-slot], .index, [data-marker]")]
              .filter((e) => {
                const box = e.getBoundingClientRect();
                return box.left < 0 || box.right > innerWidth;
              })
              .map((e) => e.dataset.marker ?? e.dataset.slot ?? e.textContent),
          );
          assert.deepEqual(sideways, [], `${where}: off the screen`);
        }
        await page.close();
      }
    });

  // Below 576 pixels tall, and on a phone upright: the menu and the
  // session's buttons, as well as the line box and the status, without
  // scrolling the page. (320×256 has no room for them beside the array.)
  for (const [width, height, scale] of [
    [320, 568, 1],
    [390, 844, 2],
    [640, 360, 2],
    [640, 330, 2],
    [844, 390, 1],
    [844, 390, 2],
  ])
    test(`${width}×${height} at ${scale}×: the toolbar stays in view`, async () => {
      for (const lang of ["en", "el"]) {
        const page = await openPage({ width, height, scale, url: `${origin}/#lang=${lang}` });
        await typeSession(page, "0\n3\n1\n3\n2\n");
        const out = await page.evaluate(() =>
          [
            "#undo",
            "#new-session",
            "#copy-link",
            ".file-button",
            '[data-choice="0"]',
            "#line",
            "#status",
          ].filter((selector) => {
            const box = document.querySelector(selector).getBoundingClientRect();
            return (
              box.height === 0 ||
              box.top < 0 ||
              box.bottom > innerHeight ||
              box.left < 0 ||
              box.right > innerWidth
            );
          }),
        );
        assert.deepEqual(out, [], `${width}×${height} in ${lang}`);
        await page.close();
      }
    });

  test("at 1280×800 the array fills its pane: slot text of 24 px at least", async () => {
    const page = await openPage({ width: 1280, height: 800 });
    const size = await page.$eval("[data-slot]", (e) => parseFloat(getComputedStyle(e).fontSize));
    assert.ok(size >= 24, `${size} px`);
    await page.close();
  });

  test("the step field beside the slider reaches any step exactly", async () => {
    const page = await openPage();
    await paste(page, "1\n".repeat(2461));
    for (const k of [0, 1, 1234, 2460, 2461]) {
      await page.$eval("#step-number", (e) => (e.value = ""));
      await page.type("#step-number", String(k));
      await page.keyboard.press("Enter");
      await page.$eval("#step-number", (e) => e.dispatchEvent(new Event("change")));
      assert.equal(await shownStep(page), k);
      assert.match(await text(page, "#step-caption"), new RegExp(`^Step ${k} of 2461`));
    }
    await page.close();
  });
});
