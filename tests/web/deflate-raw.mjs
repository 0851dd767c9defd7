// Raw deflate for the page's modules under a node that lacks it: Node 18's
// CompressionStream takes only "deflate" and "gzip". Imported before the
// modules, so that they find it as a browser gives it; a node that has it
// keeps its own.
import { Duplex } from "node:stream";
import { createDeflateRaw, createInflateRaw } from "node:zlib";

const hasRaw = () => {
  try {
    new CompressionStream("deflate-raw");
    return true;
  } catch {
    return false;
  }
};

if (!hasRaw()) {
  const Native = {
    compress: globalThis.CompressionStream,
    decompress: globalThis.DecompressionStream,
  };
  const raw = (make, Fallback) =>
    class {
      constructor(format) {
        if (format !== "deflate-raw") return new Fallback(format);
        const { readable, writable } = Duplex.toWeb(make());
        this.readable = readable;
        this.writable = writable;
      }
    };
  globalThis.CompressionStream = raw(createDeflateRaw, Native.compress);
  globalThis.DecompressionStream = raw(createInflateRaw, Native.decompress);
}
