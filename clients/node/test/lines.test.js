'use strict';
const assert = require('node:assert/strict');
const {test} = require('node:test');
const {LineSplitter} = require('../lib/lines');

function split(chunks, maxLineBytes = 1024) {
  const lines = [];
  const errors = [];
  const splitter = new LineSplitter(maxLineBytes, (line) => lines.push(line),
                                    (error) => errors.push(error.message));
  for (const chunk of chunks) {
    splitter.push(Buffer.from(chunk));
  }
  splitter.end();
  return {lines, errors};
}

test('lines are whole wherever the chunks end', () => {
  const text = Buffer.from('{"a":"Grüße"}\n{"b":"😀"}\n');
  // Every way of cutting the bytes in two, including inside a UTF-8 sequence.
  for (let cut = 0; cut <= text.length; cut += 1) {
    const {lines, errors} = split([text.subarray(0, cut), text.subarray(cut)]);
    assert.deepEqual(lines, ['{"a":"Grüße"}', '{"b":"😀"}'], `cut at ${cut}`);
    assert.deepEqual(errors, []);
  }
  assert.deepEqual(split([...text].map((byte) => [byte])).lines, ['{"a":"Grüße"}', '{"b":"😀"}']);
});

test('bad lines are reported and skipped, and the stream goes on', () => {
  const cases = [
    ['a line over the bound, in one chunk', ['x'.repeat(11) + '\nok\n'], 'longer than 10 bytes'],
    ['a line over the bound, across chunks', ['xxxxxx', 'xxxxxx', 'xx\nok\n'],
     'longer than 10 bytes'],
    ['invalid UTF-8', [Buffer.from([0x61, 0xff, 0x0a, 0x6f, 0x6b, 0x0a])], 'not UTF-8'],
  ];
  for (const [name, chunks, message] of cases) {
    const {lines, errors} = split(chunks, 10);
    assert.deepEqual(lines, ['ok'], name);
    assert.equal(errors.length, 1, name);
    assert.match(errors[0], new RegExp(message), name);
  }
});

test('a line at the bound is kept; a torn last line is reported', () => {
  assert.deepEqual(split(['x'.repeat(10) + '\n'], 10).lines, ['x'.repeat(10)]);
  const {lines, errors} = split(['whole\ntorn'], 10);
  assert.deepEqual(lines, ['whole']);
  assert.match(errors[0], /ended inside a line/);
});
