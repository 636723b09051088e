'use strict';
// What the tests need from the build: CTest passes the paths (a missing one fails the test).
const assert = require('node:assert/strict');

function requiredEnv(name) {
  const value = process.env[name];
  assert.ok(value, `${name} must name a file (CTest sets it)`);
  return value;
}

/** Resolves with the first value emitted as event, or rejects after the timeout. */
function next(emitter, event, predicate = () => true, timeoutMs = 5000) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      emitter.off(event, listener);
      reject(new Error(`no ${event} in ${timeoutMs} ms`));
    }, timeoutMs);
    function listener(value) {
      if (predicate(value)) {
        clearTimeout(timer);
        emitter.off(event, listener);
        resolve(value);
      }
    }
    emitter.on(event, listener);
  });
}

module.exports = {requiredEnv, next};
