// A session in the page's address: the fragment (#…) holds every byte sent
// so far and the step in view, so the address can be shared, bookmarked or
// reopened. A fragment never leaves the browser: nothing goes to a server.
//
//   #step=8&input=0%0A3%0A7%0A           the bytes percent-encoded, readable
//   #step=8&deflated=<base64url>         the same, deflated, for long sessions
//
// and the page's settings after them: &lang=el for Greek, &predict=1 for
// predict mode.

const LONGEST_READABLE = 2000;

// Letters, digits and - . _ ~ stand for themselves; every other byte is %XX.
function percentEncode(bytes) {
  let text = "";
  for (const byte of bytes) {
    const c = String.fromCharCode(byte);
    text += /[A-Za-z0-9\-._~]/.test(c) ? c : `%${byte.toString(16).toUpperCase().padStart(2, "0")}`;
  }
  return text;
}

// A % that two hex digits do not follow was never made by percentEncode,
// which escapes every %: the link was cut inside an escape, or mistyped.
function percentDecode(text) {
  const bytes = [];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "%") {
      if (!/^[0-9A-Fa-f]{2}$/.test(text.slice(i + 1, i + 3))) throw new Error("a cut escape");
      bytes.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(text.charCodeAt(i) & 0xff);
    }
  }
  return Uint8Array.from(bytes);
}

function base64url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 8192)
    binary += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function through(stream, bytes) {
  const piped = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(piped).arrayBuffer());
}

// The largest link the page makes, in characters after the #: browsers
// keep addresses of a few megabytes, and some only of two.
export const LONGEST_LINK = 1_000_000;

// Whether raw deflate is here: a browser without it (Safari before 16.4)
// gives a long session a readable link, or none.
const deflates = (() => {
  try {
    new CompressionStream("deflate-raw");
    return true;
  } catch {
    return false;
  }
})();

// The part of a fragment that holds a session's input: readable when it is
// short, deflated otherwise. Null when it would make a link longer than
// LONGEST_LINK.
export async function encodeInput(input) {
  if (input.length <= LONGEST_READABLE) {
    const readable = percentEncode(input);
    if (readable.length <= LONGEST_READABLE || !deflates)
      return readable.length <= LONGEST_LINK ? `input=${readable}` : null;
  }
  if (!deflates) return null;
  const deflated = base64url(await through(new CompressionStream("deflate-raw"), input));
  return deflated.length + 100 <= LONGEST_LINK ? `deflated=${deflated}` : null;
}

// The fragment for a session: its input as encodeInput gives it, the step
// in view, and the settings ({ lang, predict }).
export function fragmentOf(encodedInput, step, settings) {
  return `#step=${step}&${encodedInput}${settingsPart(settings)}`;
}

// The settings alone, as a fragment of their own ("" for the defaults).
export function settingsFragment(settings) {
  return settingsPart(settings).replace(/^&/, "#");
}

function settingsPart({ lang = "en", predict = false } = {}) {
  return `${lang === "en" ? "" : `&lang=${lang}`}${predict ? "&predict=1" : ""}`;
}

// The same, in one call.
export async function encodeSession(input, step, settings) {
  const encoded = await encodeInput(input);
  return encoded === null ? null : fragmentOf(encoded, step, settings);
}

function fieldsOf(fragment) {
  const fields = new Map();
  for (const part of fragment.replace(/^#/, "").split("&")) {
    const at = part.indexOf("=");
    if (at > 0) fields.set(part.slice(0, at), part.slice(at + 1));
  }
  return fields;
}

// The settings a fragment holds, with or without a session: the language
// (null when it names none) and predict mode.
export function settingsOf(fragment) {
  const fields = fieldsOf(fragment);
  const lang = fields.get("lang");
  return {
    lang: lang === "el" || lang === "en" ? lang : null,
    predict: fields.get("predict") === "1",
  };
}

// A deflated input, inflated only as far as most bytes: past that, the
// inflating stops ({ tooLarge: true }), however much more it would give.
// The input goes in a kibibyte at a time, each taken out before the next:
// a piece given whole would be inflated whole (a thousand times its size)
// before the first part of it could be looked at.
const PIECE = 1024;
async function inflated(bytes, most) {
  const stream = new DecompressionStream("deflate-raw");
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  const parts = [];
  let size = 0;
  let tooLarge = false;
  const reading = (async () => {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      size += value.length;
      if (size > most) {
        tooLarge = true;
        await reader.cancel();
        return;
      }
      parts.push(value);
    }
  })();
  const ignore = () => {}; // a failure shows in the reading, or once too large
  for (let at = 0; at < bytes.length && !tooLarge; at += PIECE) {
    await writer.ready.catch(ignore);
    if (!tooLarge) writer.write(bytes.subarray(at, at + PIECE)).catch(ignore);
  }
  if (!tooLarge) writer.close().catch(ignore);
  await reading;
  if (tooLarge) return { tooLarge: true };
  const input = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    input.set(part, at);
    at += part.length;
  }
  return { input };
}

// What a fragment holds: { input, step } for a session; { settings } for
// none but the settings (or nothing at all); { tooLarge } for a session of
// more than most bytes; or { broken } with why it holds no session:
// "notOurs" when it is no TestQueue link, "cutShort" when it is one that
// lost its end or was mistyped.
export async function decodeSession(fragment, most = Infinity) {
  const fields = fieldsOf(fragment);
  const known = ["step", "input", "deflated", "lang", "predict"];
  const ours = [...fields.keys()].filter((name) => known.includes(name));
  const text = fragment.replace(/^#/, "");
  if (text === "" || (ours.length && ours.every((name) => name === "lang" || name === "predict")))
    return { settings: true };
  if (!ours.length) return { broken: "notOurs" };
  const step = Number.parseInt(fields.get("step") ?? "", 10);
  const at = Number.isSafeInteger(step) && step >= 0 ? step : null;
  try {
    if (fields.has("input")) return { input: percentDecode(fields.get("input")), step: at };
    if (fields.has("deflated")) {
      const { input, tooLarge } = await inflated(fromBase64url(fields.get("deflated")), most);
      return tooLarge ? { tooLarge } : { input, step: at };
    }
  } catch {}
  return { broken: "cutShort" };
}
