// Output for keeping: the session's input and output saved as files, or
// copied. Owns nothing; copyText serves every copy the page makes.

import { $ } from "./page-dom.js";
import { plain, render, t } from "./words.js";

export function saveAs(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 0);
  // A frame may block downloads without a word: say what to do then.
  if (window.top !== window) render($("copy-status"), t("downloadBlocked"));
}

const outputText = () => $("output").textContent;
export const outputBytes = () => Uint8Array.from(outputText(), (c) => c.charCodeAt(0));

// The clipboard API needs a secure context (https, or this machine); a
// plain-http server gets the older copy command, or the text selected.
export async function copyOutput() {
  const text = outputText();
  const said = (words) => {
    render($("copy-status"), words);
    $("announce").textContent = plain(words);
  };
  if (await copyText(text)) return said(t("copied", text.length));
  $("raw").open = true;
  getSelection().selectAllChildren($("output"));
  said(t("copySelected"));
}

// Copies text: through the clipboard API where the page may (a secure
// context, a frame allowed to), else the older copy command. Resolves to
// whether either did.
export async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {}
  const scratch = document.createElement("textarea");
  scratch.value = text;
  scratch.setAttribute("readonly", "");
  scratch.style.position = "fixed";
  scratch.style.opacity = "0";
  document.body.append(scratch);
  scratch.select();
  let copied = false;
  try {
    copied = document.execCommand("copy");
  } catch {}
  scratch.remove();
  return copied;
}
