// The layout: the workspace fills the screen below the header whatever the
// header's height, and on a narrow screen the code waits, folded, until it
// is asked for. Owns the header's measured height (--header).

import { $ } from "./page-dom.js";

export function watchLayout() {
  new ResizeObserver(([entry]) => {
    const height = entry.target.getBoundingClientRect().height;
    document.documentElement.style.setProperty("--header", `${Math.ceil(height)}px`);
  }).observe(document.querySelector("header"));
  $("code").open = matchMedia("(min-width: 56rem)").matches;
}
