// The package is one module with two faces: import and require give the same functions.
import assert from 'node:assert/strict';
import {createRequire} from 'node:module';
import {test} from 'node:test';
import * as esm from 'orvel-probe-client';

const cjs = createRequire(import.meta.url)('orvel-probe-client');

test('import and require give the same API', () => {
  for (const name of ['ProbeClient', 'once', 'parseEvent', 'findProbe', 'ProbeLineError',
                      'ProbeNotFoundError', 'PROTOCOL_VERSION', 'version']) {
    assert.ok(esm[name] !== undefined, name);
    assert.equal(esm[name], cjs[name], name);
  }
});

test('the package version is the package\'s', () => {
  const manifest = createRequire(import.meta.url)('../package.json');
  assert.equal(esm.version, manifest.version);
});
