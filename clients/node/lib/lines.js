'use strict';
// Splits the probe's standard output into lines. Chunks from a pipe end anywhere, even inside a
// UTF-8 sequence, so bytes are collected and only whole lines are decoded. A line longer than
// the bound is reported once and skipped up to its line feed, without keeping its bytes.

const NEWLINE = 0x0a;

class LineSplitter {
  /**
   * @param {number} maxLineBytes the longest line kept, without its line feed
   * @param {(line: string) => void} onLine
   * @param {(error: Error) => void} onError
   */
  constructor(maxLineBytes, onLine, onError) {
    this.maxLineBytes = maxLineBytes;
    this.onLine = onLine;
    this.onError = onError;
    this.parts = [];
    this.size = 0;
    this.skipping = false;
    this.decoder = new TextDecoder('utf-8', {fatal: true});
  }

  /** @param {Buffer} chunk */
  push(chunk) {
    let start = 0;
    while (start < chunk.length) {
      const end = chunk.indexOf(NEWLINE, start);
      const piece = chunk.subarray(start, end === -1 ? chunk.length : end);
      this.take(piece);
      if (end === -1) {
        return;
      }
      this.finishLine();
      start = end + 1;
    }
  }

  /** Whatever is left when the stream ends: a line the probe did not finish. */
  end() {
    if (this.size > 0 || this.skipping) {
      this.onError(new ProbeLineError('the output ended inside a line', ''));
    }
    this.parts = [];
    this.size = 0;
    this.skipping = false;
  }

  take(piece) {
    if (this.skipping || piece.length === 0) {
      return;
    }
    if (this.size + piece.length > this.maxLineBytes) {
      this.onError(new ProbeLineError(
          `a line longer than ${this.maxLineBytes} bytes was skipped`, ''));
      this.parts = [];
      this.size = 0;
      this.skipping = true;
      return;
    }
    this.parts.push(Buffer.from(piece)); // the chunk may be reused by the stream
    this.size += piece.length;
  }

  finishLine() {
    const skipped = this.skipping;
    const bytes = Buffer.concat(this.parts, this.size);
    this.parts = [];
    this.size = 0;
    this.skipping = false;
    if (skipped) {
      return;
    }
    let line;
    try {
      line = this.decoder.decode(bytes);
    } catch {
      this.onError(new ProbeLineError('a line that is not UTF-8 was skipped', ''));
      return;
    }
    this.onLine(line);
  }
}

/** A line of the probe's output that could not be used; the stream goes on after it. */
class ProbeLineError extends Error {
  constructor(message, line) {
    super(message);
    this.name = 'ProbeLineError';
    /** The offending line, when it could be decoded (cut to 200 characters). */
    this.line = line.length > 200 ? line.slice(0, 200) : line;
  }
}

module.exports = {LineSplitter, ProbeLineError};
