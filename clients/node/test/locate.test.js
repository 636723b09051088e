'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test} = require('node:test');
const {findProbe, ProbeNotFoundError} = require('..');

test('an explicit path, else ORVEL_PROBE; the error names every place tried', () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-locate-'));
  const first = path.join(folder, 'first');
  const second = path.join(folder, 'second');
  fs.writeFileSync(first, '');
  fs.writeFileSync(second, '');
  assert.equal(findProbe(first, {ORVEL_PROBE: second}), first);
  assert.equal(findProbe(undefined, {ORVEL_PROBE: second}), second);

  // A missing explicit path is the error, whatever ORVEL_PROBE names.
  for (const env of [{ORVEL_PROBE: second}, {}]) {
    assert.throws(() => findProbe(path.join(folder, 'missing'), env), (error) => {
      assert.ok(error instanceof ProbeNotFoundError);
      assert.deepEqual(error.tried, [`the path given: ${path.join(folder, 'missing')} does not exist`]);
      return true;
    });
  }

  assert.throws(() => findProbe(undefined, {}), (error) => {
    assert.ok(error instanceof ProbeNotFoundError);
    assert.equal(error.tried.length, 3);
    assert.match(error.message, /the path given: not set/);
    assert.match(error.message, /ORVEL_PROBE: not set/);
    assert.match(error.message, /next to the package: .*bin.orvel-probe does not exist/);
    return true;
  });
  fs.rmSync(folder, {recursive: true});
});
