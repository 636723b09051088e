'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {test} = require('node:test');
const {parseEvent, ProbeLineError} = require('..');
const {generate, schemaPath} = require('../scripts/generate-types');

const schema = JSON.parse(fs.readFileSync(schemaPath, 'utf8'));

test('status and focus lines become typed events; unknown keys are left out', () => {
  assert.deepEqual(parseEvent('{"accessibility":false,"ts":5,"type":"status","v":1}'),
                   {v: 1, type: 'status', ts: 5, accessibility: false});
  const line = '{"app":"Firefox","bundleId":"org.mozilla.firefox","future":7,"pid":42,' +
      '"private":false,"title":"Grüße","ts":1718000000000,"type":"focus","v":1}';
  assert.deepEqual(parseEvent(line), {
    v: 1, type: 'focus', ts: 1718000000000, bundleId: 'org.mozilla.firefox', app: 'Firefox',
    pid: 42, title: 'Grüße', private: false,
  });
  assert.deepEqual(parseEvent('{"ts":1,"type":"focus","v":1}'), {v: 1, type: 'focus', ts: 1});
  assert.deepEqual(parseEvent('{"idle":true,"pid":3,"ts":9,"type":"idle","v":1}'),
                   {v: 1, type: 'idle', ts: 9, idle: true});
  assert.deepEqual(parseEvent('{"locked":false,"ts":9,"type":"lock","v":1}'),
                   {v: 1, type: 'lock', ts: 9, locked: false});
});

test('unusable lines throw ProbeLineError', () => {
  const broken = [
    ['not JSON', '{"v":1'],
    ['not an object', '[1]'],
    ['unknown version', '{"accessibility":true,"ts":1,"type":"status","v":2}'],
    ['no version', '{"accessibility":true,"ts":1,"type":"status"}'],
    ['unknown type', '{"ts":1,"type":"blur","v":1}'],
    ['fractional ts', '{"ts":1.5,"type":"focus","v":1}'],
    ['status without accessibility', '{"ts":1,"type":"status","v":1}'],
    ['idle without its flag', '{"ts":1,"type":"idle","v":1}'],
    ['lock with a text flag', '{"locked":"yes","ts":1,"type":"lock","v":1}'],
    ['lock with the idle key', '{"idle":true,"ts":1,"type":"lock","v":1}'],
    ['pid beyond 32 bits', '{"pid":2147483648,"ts":1,"type":"focus","v":1}'],
    ['title of the wrong type', '{"title":null,"ts":1,"type":"focus","v":1}'],
  ];
  for (const [name, line] of broken) {
    assert.throws(() => parseEvent(line), ProbeLineError, name);
  }
});

test('every key of the schema is read with the type the schema gives it', () => {
  const samples = {string: 'text', boolean: true, integer: 7};
  const wrong = {string: 7, boolean: 'yes', integer: 'seven'};
  for (const [key, property] of Object.entries(schema.properties)) {
    if (['v', 'type', 'ts', 'accessibility', 'idle', 'locked'].includes(key)) {
      continue; // the frame and the keys of the other kinds, covered above
    }
    const good = {ts: 1, type: 'focus', v: 1, [key]: samples[property.type]};
    assert.equal(parseEvent(JSON.stringify(good))[key], samples[property.type], key);
    const bad = {...good, [key]: wrong[property.type]};
    assert.throws(() => parseEvent(JSON.stringify(bad)), ProbeLineError, key);
  }
});

test('events.d.ts is what the schema generates', () => {
  const committed = fs.readFileSync(path.join(__dirname, '..', 'events.d.ts'), 'utf8');
  assert.equal(committed, generate(schema), 'run `npm run generate-types`');
});
