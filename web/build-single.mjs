// Makes the page in one file: index.html with its style, icon, scripts and
// WebAssembly module inside, so that it opens straight from disk, offline,
// with no server. Browsers load no module script from a page opened as a
// file, so the page's modules become one inline script: each module's body
// in a function of its own, its exports returned, its imports taken from
// the modules before it. The licences go into the page's "Licences" part.
// The same site always gives the same bytes.
//
// usage: node web/build-single.mjs SITE_FOLDER OUTPUT.html

import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [site, output] = process.argv.slice(2);
if (!site || !output) {
  console.error("usage: node build-single.mjs SITE_FOLDER OUTPUT.html");
  process.exit(2);
}
const read = (name) => readFileSync(join(site, name), "utf8");

const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*"\.\/([\w-]+\.js)";[ \t]*$/gm;
const EXPORT = /^export\s+((?:async\s+)?(?:function\*?|class|const|let)\s+([A-Za-z_$][\w$]*))/gm;

// The modules app.js needs, each after those it imports.
function inOrder(name, done = new Set(), order = []) {
  if (done.has(name)) return order;
  done.add(name);
  for (const [, , from] of read(name).matchAll(IMPORT)) inOrder(from, done, order);
  order.push(name);
  return order;
}

const variable = (name) => `module_${name.replace(/\W/g, "_")}`;

function bundle(entry) {
  return inOrder(entry)
    .map((name) => {
      const exported = [];
      const body = read(name)
        .replace(IMPORT, (_, names, from) => `const {${names}} = ${variable(from)};`)
        .replace(EXPORT, (_, declaration, exportedName) => {
          exported.push(exportedName);
          return declaration;
        });
      return `// ${name}\nconst ${variable(name)} = (() => {\n${body}\nreturn { ${exported.join(", ")} };\n})();\n`;
    })
    .join("\n");
}

function replaceOnce(text, pattern, replacement) {
  if (!pattern.test(text)) throw new Error(`index.html has no ${pattern}`);
  return text.replace(pattern, () => replacement);
}

const script = bundle("app.js").replace(/<\/(script)/gi, "<\\/$1");
const wasm = readFileSync(join(site, "testqueue.wasm")).toString("base64");
const icon = `data:image/svg+xml;base64,${readFileSync(join(site, "favicon.svg")).toString("base64")}`;

// The licences, which the site keeps in files of their own beside the page.
const escaped = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const licences = `${read("LICENSE.txt")}\n\n${read("THIRD-PARTY-NOTICES.txt")}`;

let page = read("index.html");
page = replaceOnce(
  page,
  /<ul class="licence-files">[^]*?<\/ul>/,
  `<pre class="licence-texts" tabindex="0">${escaped(licences)}</pre>`,
);
page = replaceOnce(page, /<link rel="icon" href="favicon\.svg"/, `<link rel="icon" href="${icon}"`);
page = replaceOnce(
  page,
  /<link rel="stylesheet" href="style\.css" ?\/?>/,
  `<style>\n${read("style.css")}</style>`,
);
page = replaceOnce(
  page,
  /<script type="module" src="app\.js"><\/script>/,
  `<script type="application/wasm+base64" id="testqueue-wasm">${wasm}</script>\n` +
    `    <script type="module">\n${script}</script>`,
);
writeFileSync(output, page);
