'use strict';
// Against the real probe on its scripted desktop (ORVEL_SCRIPT), and, for what a script cannot
// show (no permission, idleness), the probe's entry on the simulated desktop (CTest's
// sim-probe). On both, Terminal is frontmost at start, then Notes is activated.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {test} = require('node:test');
const {ProbeClient, once} = require('..');
const {requiredEnv, next} = require('../test-helpers');

const PROBE = requiredEnv('ORVEL_TEST_PROBE');
const SIM_PROBE = requiredEnv('ORVEL_TEST_SIM_PROBE');
const env = (scenario = 'desktop') => ({...process.env, ORVEL_SIM_SCENARIO: scenario});

/** The real probe's scripted desktop, as a host's own CI runs it. */
function scripted() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-script-'));
  const script = path.join(folder, 'desktop.jsonl');
  fs.writeFileSync(script, [
    {bundleId: 'com.apple.Terminal', app: 'Terminal', pid: 100, title: '~ — zsh', window: '1'},
    {delay: 0.05, bundleId: 'com.apple.Notes', app: 'Notizen', pid: 200, title: 'Einkauf',
      window: '2'},
  ].map((step) => JSON.stringify(step) + '\n').join(''));
  return {...process.env, ORVEL_SCRIPT: script};
}

test('the async iterator yields typed events in order; stop() ends it with status 0', async () => {
  const client = new ProbeClient({probePath: PROBE, env: scripted()}).start();
  const seen = [];
  for await (const event of client) {
    seen.push(event.type === 'status' ? `status ${event.accessibility}` :
      `${event.title} ${event.windowId}`);
    if (seen.length === 3) {
      break;
    }
  }
  assert.deepEqual(seen, ['status true', '~ — zsh 1', 'Einkauf 2']);
  const exit = await client.stop();
  assert.deepEqual([exit.code, exit.signal, exit.restarting], [0, null, false]);
});

test('the emitter tells status, focus, every event, and the end', async () => {
  const client = new ProbeClient({probePath: SIM_PROBE, env: env('untrusted')});
  const focus = [];
  client.on('focus', (event) => focus.push(event.app));
  // The lines may come in one chunk: every wait is set up before the start.
  const status = next(client, 'status');
  const notes = next(client, 'focus', (event) => event.app === 'Notizen');
  const ended = next(client, 'end');
  client.start();
  assert.equal((await status).accessibility, false);
  await notes;
  await client.stop();
  await ended;
  assert.deepEqual(focus, ['Terminal', 'Notizen']);
});

test('idleAfterSeconds asks for idle and lock events, typed and emitted', async () => {
  const client = new ProbeClient({probePath: SIM_PROBE, env: env('away'), idleAfterSeconds: 60});
  const idle = next(client, 'idle');
  const lock = next(client, 'lock');
  client.start();
  // Away for ten minutes: idle since the last input, and locked.
  const away = await idle;
  assert.equal(away.idle, true);
  assert.equal(away.ts, 1718000000000);
  assert.deepEqual(await lock, {v: 1, type: 'lock', ts: 1718000600000, locked: true});
  await client.stop();

  const plain = new ProbeClient({probePath: SIM_PROBE, env: env('away')});
  const types = new Set();
  plain.on('event', (event) => types.add(event.type));
  const notes = next(plain, 'focus', (event) => event.app === 'Notizen');
  plain.start();
  await notes;
  await plain.stop();
  assert.deepEqual([...types].sort(), ['focus', 'status']);
});

test('an idleAfterSeconds the probe would not take is refused at once', () => {
  for (const value of [0, 86401, 1.5, '60', NaN, null]) {
    assert.throws(() => new ProbeClient({probePath: SIM_PROBE, idleAfterSeconds: value}),
                  RangeError, String(value));
  }
  assert.doesNotThrow(() => new ProbeClient({probePath: SIM_PROBE, idleAfterSeconds: 86400}));
});

test('a killed probe is an exit event, and restarts with growing delays', async () => {
  const client = new ProbeClient(
      {probePath: SIM_PROBE, env: env('empty'), restart: {initialDelayMs: 50, maxDelayMs: 5000}});
  const exits = [];
  client.on('exit', (exit) => exits.push(exit));
  const spawned = next(client, 'spawn');
  client.start();
  for (let round = 0; round < 2; round += 1) {
    const pid = await (round === 0 ? spawned : next(client, 'spawn'));
    await next(client, 'status');
    process.kill(pid, 'SIGKILL');
    await next(client, 'exit');
  }
  await next(client, 'status'); // the third probe
  assert.deepEqual(exits.map((exit) => [exit.signal, exit.restarting, exit.delayMs]),
                   [['SIGKILL', true, 50], ['SIGKILL', true, 100]]);
  const last = await client.stop();
  assert.deepEqual([last.code, last.restarting], [0, false]);
});

test('stop() kills a probe that does not end after its timeout', async () => {
  // A stand-in that writes its status line and never reads its input.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-client-'));
  const deaf = path.join(folder, 'orvel-probe');
  fs.writeFileSync(deaf, '#!/bin/sh\necho \'{"accessibility":true,"ts":1,"type":"status","v":1}\'\n' +
                             'exec sleep 30\n');
  fs.chmodSync(deaf, 0o755);
  const client = new ProbeClient({probePath: deaf});
  const status = next(client, 'status');
  client.start();
  await status;
  const started = Date.now();
  const exit = await client.stop({timeoutMs: 300});
  assert.equal(exit.signal, 'SIGKILL');
  assert.ok(Date.now() - started >= 300);
  fs.rmSync(folder, {recursive: true});
});

test('once() returns the status and the focus of --once', async () => {
  const {status, focus} = await once({probePath: PROBE, env: scripted()});
  assert.equal(status.accessibility, true);
  assert.deepEqual([focus.app, focus.pid, focus.title], ['Terminal', 100, '~ — zsh']);
  const empty = await once({probePath: SIM_PROBE, env: env('empty')});
  assert.equal(empty.focus, undefined);
});

test('a probe that cannot start is an exit with its error, and no restart', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-client-'));
  const notExecutable = path.join(folder, 'orvel-probe');
  fs.writeFileSync(notExecutable, 'not a program');
  fs.chmodSync(notExecutable, 0o644);
  const client = new ProbeClient({probePath: notExecutable, restart: true});
  const exit = next(client, 'exit');
  client.start();
  const {error, restarting} = await exit;
  assert.equal(error.code, 'EACCES');
  assert.equal(restarting, false);
  fs.rmSync(folder, {recursive: true});
});

test('a host that does not read holds the probe back instead of buffering without end', async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-client-'));
  const chatty = path.join(folder, 'orvel-probe');
  fs.writeFileSync(chatty, '#!/bin/sh\nwhile :; do ' +
                              'echo \'{"app":"Flood","pid":1,"ts":1,"type":"focus","v":1}\'; done\n');
  fs.chmodSync(chatty, 0o755);
  const client = new ProbeClient({probePath: chatty, queueLimit: 16});
  let delivered = 0;
  client.on('event', () => { delivered += 1; });
  const iterator = client[Symbol.asyncIterator]();
  client.start();
  assert.equal((await iterator.next()).value.app, 'Flood');
  await new Promise((resolve) => setTimeout(resolve, 500));
  const held = delivered;
  await new Promise((resolve) => setTimeout(resolve, 500));
  // Reading stopped: nothing more arrives while nobody takes events.
  assert.equal(delivered, held);
  assert.ok(client.queue.length < 16 + 2000, `queue of ${client.queue.length}`);
  for (let i = 0; i < held + 10; i += 1) { // more than were held back
    assert.equal((await iterator.next()).value.app, 'Flood');
  }
  assert.ok(delivered > held, 'reading resumes once the queue drains');
  await iterator.return();
  await client.stop({timeoutMs: 200});
  fs.rmSync(folder, {recursive: true});
});
