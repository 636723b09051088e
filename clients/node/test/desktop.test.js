'use strict';
// Against the real probe on a throwaway X desktop (Xvfb and openbox) with the X test client's
// windows: what a host sees of switches, retitles, a huge title and a probe that is killed.
const assert = require('node:assert/strict');
const {spawn, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const {after, before, test} = require('node:test');
const {ProbeClient} = require('..');
const {requiredEnv, next} = require('../test-helpers');

const PROBE = requiredEnv('ORVEL_TEST_PROBE');
const CLIENT = requiredEnv('ORVEL_TEST_CLIENT');
const DESKTOP = requiredEnv('ORVEL_TEST_DESKTOP');

let state;
let env;

before(() => {
  state = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-node-')), 'desktop');
  spawnSync(DESKTOP, ['start', state], {stdio: 'inherit'});
  env = {...process.env};
  for (const line of fs.readFileSync(state, 'utf8').split('\n')) {
    const match = /^export ([A-Z_]+)=(.*)$/.exec(line);
    if (match) {
      env[match[1]] = match[2];
    }
  }
  delete env.WAYLAND_DISPLAY;
  assert.ok(env.DISPLAY, 'the headless desktop did not start');
});

after(() => {
  spawnSync(DESKTOP, ['stop', state], {stdio: 'inherit'});
});

/** One X client process of one class, whose windows are driven through its standard input. */
class Windows {
  constructor(cls) {
    this.process = spawn(CLIENT, [cls], {env, stdio: ['pipe', 'pipe', 'inherit']});
    this.answers = readline.createInterface({input: this.process.stdout});
    this.pending = [];
    this.answers.on('line', (line) => this.pending.shift()(line.split(' ')));
    this.ids = {};
  }

  send(command) {
    return new Promise((resolve) => {
      this.pending.push(resolve);
      this.process.stdin.write(command + '\n');
    });
  }

  async open(name, title) {
    this.ids[name] = (await this.send(`window ${name} ${title}`))[2];
  }

  focus(name) {
    spawnSync('xdotool', ['windowactivate', '--sync', this.ids[name]], {env, timeout: 10000});
  }

  end() {
    this.process.kill();
  }
}

test('switches and retitles arrive as typed focus events', async (t) => {
  const alpha = new Windows('Alpha');
  const beta = new Windows('Beta');
  t.after(() => [alpha, beta].forEach((windows) => windows.end()));
  await alpha.open('1', 'Alpha one');
  await beta.open('1', 'Beta one');
  alpha.focus('1');
  const client = new ProbeClient({probePath: PROBE, env});
  const first = next(client, 'focus', (event) => event.title === 'Alpha one');
  client.start();
  const alphaEvent = await first;
  assert.deepEqual([alphaEvent.bundleId, alphaEvent.app], ['Alpha', 'Alpha']);
  assert.equal(alphaEvent.pid, alpha.process.pid);

  const switched = next(client, 'focus', (event) => event.bundleId === 'Beta');
  beta.focus('1');
  assert.equal((await switched).title, 'Beta one');
  const retitled = next(client, 'focus', (event) => event.title !== 'Beta one');
  await beta.send('title 1 Grüße\\nzwei Zeilen');
  assert.equal((await retitled).title, 'Grüße\nzwei Zeilen');
  const exit = await client.stop();
  assert.equal(exit.code, 0);
});

test('a title over the line bound is an error event; the next line comes through', async (t) => {
  const alpha = new Windows('Huge');
  t.after(() => alpha.end());
  await alpha.open('1', 'Small');
  alpha.focus('1');
  const client = new ProbeClient({probePath: PROBE, env, maxLineBytes: 64 * 1024});
  const errors = [];
  client.on('lineError', (error) => errors.push(error.message));
  const first = next(client, 'focus', (event) => event.title === 'Small');
  client.start();
  await first;
  const afterHuge = next(client, 'focus', (event) => event.title === 'Small again');
  await alpha.send(`title 1 ${'x'.repeat(200 * 1024)}`);
  await new Promise((resolve) => setTimeout(resolve, 300));
  await alpha.send('title 1 Small again');
  await afterHuge;
  assert.deepEqual(errors, ['a line longer than 65536 bytes was skipped']);
  await client.stop();
});

test('a killed probe is restarted and reports the current state again', async (t) => {
  const alpha = new Windows('Kept');
  t.after(() => alpha.end());
  await alpha.open('1', 'Still here');
  alpha.focus('1');
  const client = new ProbeClient({probePath: PROBE, env, restart: {initialDelayMs: 100}});
  const pids = [];
  client.on('spawn', (pid) => pids.push(pid));
  const first = next(client, 'focus', (event) => event.title === 'Still here');
  client.start();
  await first;
  const exited = next(client, 'exit');
  const again = next(client, 'focus', (event) => event.title === 'Still here');
  process.kill(pids[0], 'SIGKILL');
  const exit = await exited;
  assert.deepEqual([exit.signal, exit.restarting], ['SIGKILL', true]);
  await again;
  assert.equal(pids.length, 2);
  await client.stop();
});
