// The address and its replay: the session kept in the page's address a
// moment after each change, a link opened as the session it holds, and
// Copy link. Owns the input as last encoded and whether the address is
// held (a link replays, or a broken one is kept to be read).

import { copyText } from "./keeping.js";
import { $ } from "./page-dom.js";
import { LARGEST_INPUT, currentSession, newSession, refuse, replay } from "./page-session.js";
import { isPredicting, openQuestionNow, setPredicting } from "./predict-mode.js";
import {
  LONGEST_LINK,
  decodeSession,
  encodeInput,
  fragmentOf,
  settingsFragment,
  settingsOf,
} from "./share.js";
import { shownStep } from "./step-view.js";
import { language, plain, render, t } from "./words.js";

// The input is encoded again only when it has changed; a step changes one
// field. While a link replays, and while a broken link's address is kept
// to be read, the address is left alone.
let saving;
let lastFragment = "";
let encoded = { session: null, size: -1, input: null }; // the input, as last encoded
let addressHeld = false; // a link replays, or a broken one is kept
let tooLongSaid = false; // that the session outgrew a link
let useLanguage = () => {};

export function initAddress(given) {
  ({ useLanguage } = given);
}

export function saveInAddress() {
  clearTimeout(saving);
  if (addressHeld) return;
  saving = setTimeout(async () => {
    if (!currentSession() || addressHeld) return;
    const fragment = await currentLink();
    if (addressHeld) return;
    // Too long for an address: say so, once, rather than keep a link
    // that would open a different session.
    if (fragment === null && !tooLongSaid) sayLink(t("linkTooLong", LONGEST_LINK));
    tooLongSaid = fragment === null;
    const wanted = fragment ?? settingsFragment(currentSettings());
    if (wanted === location.hash || wanted === lastFragment) return;
    lastFragment = wanted;
    try {
      history.replaceState(null, "", wanted || location.pathname + location.search);
    } catch {} // a frame whose address cannot change: Copy link still gives it
  }, 200);
}

const currentSettings = () => ({ lang: language(), predict: isPredicting() });

// The fragment for the session as it stands, or null when it is longer
// than a link can be.
async function currentLink() {
  const session = currentSession();
  const size = session.inputSize;
  if (encoded.session !== session || encoded.size !== size)
    encoded = { session, size, input: await encodeInput(session.input()) };
  if (encoded.input === null) return null;
  return fragmentOf(encoded.input, shownStep(), currentSettings());
}

// Opens the session in the address, if it holds one that is not the page's
// own doing. Resolves to whether it started a session.
export async function openAddress() {
  if (!location.hash || location.hash === lastFragment) return false;
  const settings = settingsOf(location.hash);
  if (settings.lang && settings.lang !== language()) useLanguage(settings.lang);
  if (settings.predict !== isPredicting()) setPredicting(settings.predict);
  const saved = await decodeSession(location.hash, LARGEST_INPUT);
  if (saved.settings) return false;
  lastFragment = location.hash;
  if (saved.broken) {
    // Kept, so that it can be read or mended; the session is a fresh one.
    addressHeld = true;
    await newSession();
    const why = t(saved.broken === "notOurs" ? "linkNotOurs" : "linkCutShort");
    render($("notice"), why);
    $("notice").hidden = false;
    $("announce").textContent = plain(why);
    return true;
  }
  if (saved.tooLarge) {
    await newSession();
    render($("notice"), t("linkTooLarge", LARGEST_INPUT));
    $("notice").hidden = false;
    $("announce").textContent = plain(t("linkTooLarge", LARGEST_INPUT));
    return true;
  }
  if (saved.input.length > LARGEST_INPUT) {
    await newSession();
    refuse(saved.input.length);
    return true;
  }
  addressHeld = true;
  const opened = location.hash;
  await replay(saved.input, saved.step, { asExercise: true });
  // The replayed session is the link's: the address stays the link.
  if (location.hash === opened) {
    addressHeld = false;
    encoded = { session: null, size: -1, input: null };
  }
  return true;
}

// A link opened while a question is open waits for its answer: it would
// show the step the question holds back, or drop the question unasked.
let linkWaits = false;
let heldBeforeLink = false;

export function openAddressOnceAnswered() {
  if (!openQuestionNow()) return openAddress();
  if (!linkWaits) heldBeforeLink = addressHeld;
  linkWaits = addressHeld = true;
}

// Opens the link that waited, if one did; resolves to whether one did.
export async function openWaitingLink() {
  if (!linkWaits) return false;
  linkWaits = false;
  addressHeld = heldBeforeLink;
  return openAddress();
}

// Copy link: the session's address wherever the page runs. In a frame or
// from a file the address bar is not the page's own, so the link is the
// fragment, to put after the address of any copy of the page.
export async function copyLink() {
  const fragment = await currentLink();
  if (fragment === null) return sayLink(t("linkTooLong", LONGEST_LINK));
  const framed = window.top !== window || location.protocol === "file:";
  const link = framed ? fragment : `${location.href.replace(/#.*$/, "")}${fragment}`;
  const copied = await copyText(link);
  const what = framed ? t("linkCopiedFragment", link.length) : t("linkCopied", link.length);
  sayLink(copied ? what : t("linkSelect"));
  if (!copied) {
    $("link-text").hidden = false;
    $("link-text").value = link;
    $("link-text").select();
  }
}

function sayLink(words) {
  render($("link-status"), words);
  $("announce").textContent = plain(words);
}
