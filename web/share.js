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

function percentDecode(text) {
  const bytes = [];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "%" && /^[0-9A-Fa-f]{2}$/.test(text.slice(i + 1, i + 3))) {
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

// The fragment for a session: its input (a Uint8Array), the step in view,
// and the settings ({ lang, predict }).
export async function encodeSession(input, step, { lang = "en", predict = false } = {}) {
  const settings = `${lang === "en" ? "" : `&lang=${lang}`}${predict ? "&predict=1" : ""}`;
  const readable = percentEncode(input);
  if (readable.length <= LONGEST_READABLE || typeof CompressionStream === "undefined")
    return `#step=${step}&input=${readable}${settings}`;
  const deflated = await through(new CompressionStream("deflate-raw"), input);
  return `#step=${step}&deflated=${base64url(deflated)}${settings}`;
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

// The session a fragment holds, or null when it holds none.
export async function decodeSession(fragment) {
  const fields = fieldsOf(fragment);
  const step = Number.parseInt(fields.get("step") ?? "", 10);
  try {
    let input;
    if (fields.has("input")) input = percentDecode(fields.get("input"));
    else if (fields.has("deflated"))
      input = await through(
        new DecompressionStream("deflate-raw"),
        fromBase64url(fields.get("deflated")),
      );
    else return null;
    return { input, step: Number.isSafeInteger(step) && step >= 0 ? step : null };
  } catch {
    return null; // a fragment cut short or mistyped: no session in it
  }
}
