// The released one-file page, opened from disk in headless Chromium: every
// plain-text session file typed into it gives the output of the released
// program. Run by tests/run_release.sh with TESTQUEUE_SINGLE_FILE (the page)
// and TESTQUEUE_NATIVE (the program from the .tar.gz).

import assert from "node:assert/strict";
import { pathToFileURL } from "node:url";
import { after, before, test } from "node:test";

import { launchChromium } from "./browsers.mjs";
import { SINGLE_FILE, linesOf, nativeWaitingOutput, plainTextSessions } from "./sessions.mjs";

let browser;
before(async () => {
  browser = await launchChromium();
});
after(() => browser?.close());

for (const file of plainTextSessions()) {
  test(`${file.name}: #output is the released program's`, async () => {
    const page = await browser.newPage();
    const asked = [];
    page.on("request", (r) => asked.push(r.url()));
    await page.goto(pathToFileURL(SINGLE_FILE).href);
    await page.waitForSelector("body[data-ready=true]");
    for (const line of linesOf(file.input.toString("latin1")).lines) {
      if (await page.$eval("#line", (e) => e.disabled)) break;
      await page.type("#line", line);
      await page.keyboard.press("Enter");
    }
    await page.waitForFunction(() => !document.body.dataset.busy);
    const output = await page.$eval("#output", (e) => e.textContent);
    assert.equal(output, await nativeWaitingOutput(file.input));
    assert.deepEqual(
      asked.filter((url) => !url.startsWith("data:")),
      [pathToFileURL(SINGLE_FILE).href],
      "the page asks for nothing but itself",
    );
    await page.close();
  });
}
