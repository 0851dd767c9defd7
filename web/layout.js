// The layout: the workspace fills the screen below the header whatever the
// header's height. Owns the header's measured height (--header), which the
// page sets first as it is read (index.html); the code is folded there too,
// on a narrow screen, before it is first drawn.

export function watchLayout() {
  new ResizeObserver(([entry]) => {
    const height = entry.target.getBoundingClientRect().height;
    document.documentElement.style.setProperty("--header", `${Math.ceil(height)}px`);
  }).observe(document.querySelector("header"));
}
