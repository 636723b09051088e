'use strict';
// The probe as a child process: started with --exit-on-stdin-eof, so it never outlives its
// host, read line by line into typed events, restarted with back-off when asked to.
const {spawn} = require('node:child_process');
const {EventEmitter} = require('node:events');
const {LineSplitter, ProbeLineError} = require('./lines');
const {parseEvent} = require('./events');
const {findProbe} = require('./locate');

const DEFAULTS = {
  maxLineBytes: 1024 * 1024,
  stopTimeoutMs: 2000,
  queueLimit: 64,
};
const RESTART_DEFAULTS = {initialDelayMs: 500, maxDelayMs: 30000};

const LONGEST_IDLE_SECONDS = 86400;

// The probe's arguments: idle and lock lines only when asked for, with a threshold the probe
// takes (whole seconds, 1 to 86,400); anything else is the host's mistake, said at once.
function probeArguments(idleAfterSeconds) {
  const args = ['--exit-on-stdin-eof'];
  if (idleAfterSeconds === undefined) {
    return args;
  }
  if (!Number.isInteger(idleAfterSeconds) || idleAfterSeconds < 1 ||
      idleAfterSeconds > LONGEST_IDLE_SECONDS) {
    throw new RangeError(`idleAfterSeconds must be a whole number of seconds from 1 to ` +
                         `${LONGEST_IDLE_SECONDS}, not ${JSON.stringify(idleAfterSeconds)}`);
  }
  return [...args, `--idle-after=${idleAfterSeconds}`];
}

function restartPolicy(restart) {
  if (!restart) {
    return null;
  }
  return {...RESTART_DEFAULTS, ...(restart === true ? {} : restart)};
}

class ProbeClient extends EventEmitter {
  /** @param {import('../index').ProbeClientOptions} [options] */
  constructor(options = {}) {
    super();
    this.options = {...DEFAULTS, ...options};
    this.args = probeArguments(options.idleAfterSeconds);
    this.restart = restartPolicy(options.restart);
    this.probePath = null;
    this.child = null;
    this.restartTimer = null;
    this.attempts = 0;
    this.stopping = false;
    this.ended = false;
    this.lastExit = null;
    this.queue = [];
    this.waiting = [];
    this.iterating = 0;
  }

  /** Starts the probe; throws ProbeNotFoundError when there is none to start. */
  start() {
    if (this.child || this.ended) {
      throw new Error('the probe client was started already');
    }
    this.probePath = findProbe(this.options.probePath, this.options.env || process.env);
    this.spawnChild();
    return this;
  }

  spawnChild() {
    const started = Date.now();
    const child = spawn(this.probePath, this.args, {
      env: this.options.env || process.env,
      stdio: ['pipe', 'pipe', 'pipe'],
      windowsHide: true,
    });
    this.child = child;
    child.stdin.on('error', () => {}); // a probe that is gone already: its exit says so
    const lines = new LineSplitter(this.options.maxLineBytes, (line) => this.deliver(line),
                                   (error) => this.emit('lineError', error));
    child.stdout.on('data', (chunk) => lines.push(chunk));
    child.stdout.on('end', () => lines.end());
    const diagnostics = new LineSplitter(64 * 1024, (line) => this.emit('diagnostic', line),
                                         () => {});
    child.stderr.on('data', (chunk) => diagnostics.push(chunk));

    let spawnError = null;
    child.on('error', (error) => {
      spawnError = error; // cannot start it (not executable): 'close' follows
    });
    child.on('spawn', () => this.emit('spawn', child.pid));
    child.on('close', (code, signal) => {
      this.child = null;
      const ranMs = Date.now() - started;
      const exit = {code, signal, error: spawnError, restarting: false, delayMs: 0};
      if (this.restart && !this.stopping && !spawnError) {
        if (ranMs >= this.restart.maxDelayMs) {
          this.attempts = 0; // it ran well for a while: start over with the short delay
        }
        exit.restarting = true;
        exit.delayMs =
            Math.min(this.restart.initialDelayMs * 2 ** this.attempts, this.restart.maxDelayMs);
        this.attempts += 1;
        this.restartTimer = setTimeout(() => {
          this.restartTimer = null;
          if (!this.stopping) {
            this.spawnChild();
          }
        }, exit.delayMs);
      }
      this.lastExit = exit;
      this.emit('exit', exit);
      if (!exit.restarting) {
        this.finish();
      }
    });
  }

  deliver(line) {
    let event;
    try {
      event = parseEvent(line);
    } catch (error) {
      if (!(error instanceof ProbeLineError)) {
        throw error; // a fault of this client, not of the line
      }
      this.emit('lineError', error);
      return;
    }
    this.emit(event.type, event);
    this.emit('event', event);
    if (this.iterating > 0) {
      this.enqueue(event);
    }
  }

  enqueue(event) {
    const next = this.waiting.shift();
    if (next) {
      next({value: event, done: false});
      return;
    }
    this.queue.push(event);
    // A host that reads slowly holds the probe back instead of growing this queue: the probe
    // keeps only the newest states while its output waits.
    if (this.queue.length >= this.options.queueLimit && this.child) {
      this.child.stdout.pause();
    }
  }

  finish() {
    this.ended = true;
    for (const resolve of this.waiting.splice(0)) {
      resolve({value: undefined, done: true});
    }
    this.emit('end');
  }

  /**
   * Closes the probe's standard input and waits for it to end; kills it if it has not ended
   * after the timeout. No restart follows.
   */
  stop({timeoutMs = this.options.stopTimeoutMs} = {}) {
    this.stopping = true;
    if (this.restartTimer) {
      clearTimeout(this.restartTimer);
      this.restartTimer = null;
      this.finish();
    }
    const child = this.child;
    if (!child) {
      return Promise.resolve(this.lastExit);
    }
    return new Promise((resolve) => {
      const killer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
      this.once('exit', (exit) => {
        clearTimeout(killer);
        resolve(exit);
      });
      child.stdout.resume();
      child.stdin.end();
    });
  }

  /** Status and focus events, in order, until the probe ends for good or stop() is called. */
  [Symbol.asyncIterator]() {
    this.iterating += 1;
    let finished = false;
    const done = () => {
      if (!finished) {
        finished = true;
        this.iterating -= 1;
        if (this.iterating === 0) {
          this.queue = []; // nobody left to read them
          if (this.child) {
            this.child.stdout.resume();
          }
        }
      }
      return {value: undefined, done: true};
    };
    return {
      next: () => {
        if (this.queue.length > 0) {
          const value = this.queue.shift();
          if (this.queue.length <= this.options.queueLimit / 2 && this.child) {
            this.child.stdout.resume();
          }
          return Promise.resolve({value, done: false});
        }
        if (this.ended || finished) {
          return Promise.resolve(done());
        }
        return new Promise((resolve) => this.waiting.push(resolve));
      },
      return: () => Promise.resolve(done()),
      [Symbol.asyncIterator]() {
        return this;
      },
    };
  }
}

function onceFailure(code, signal, errors) {
  if (errors.length > 0) {
    return errors[0].message;
  }
  if (code === null) {
    return `it exited with signal ${signal}`;
  }
  return code !== 0 ? `it exited with status ${code}` : 'it wrote no status line';
}

/**
 * Runs the probe once (--once) and returns its status line and, when an application is
 * frontmost, its focus line.
 * @param {import('../index').OnceOptions} [options]
 */
function once(options = {}) {
  const probePath = findProbe(options.probePath, options.env || process.env);
  const maxLineBytes = options.maxLineBytes || DEFAULTS.maxLineBytes;
  return new Promise((resolve, reject) => {
    const child = spawn(probePath, ['--once'], {
      env: options.env || process.env,
      stdio: ['ignore', 'pipe', 'pipe'],
      windowsHide: true,
    });
    const events = [];
    const errors = [];
    const lines = new LineSplitter(maxLineBytes, (line) => {
      try {
        events.push(parseEvent(line));
      } catch (error) {
        errors.push(error);
      }
    }, (error) => errors.push(error));
    let diagnostics = '';
    child.stdout.on('data', (chunk) => lines.push(chunk));
    child.stdout.on('end', () => lines.end());
    child.stderr.on('data', (chunk) => {
      diagnostics = (diagnostics + chunk.toString('utf8')).slice(-4096);
    });
    const timer = setTimeout(() => child.kill('SIGKILL'), options.timeoutMs || 10000);
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      const status = events.find((event) => event.type === 'status');
      if (code !== 0 || !status || errors.length > 0) {
        const error =
            new Error(`orvel-probe --once failed: ${onceFailure(code, signal, errors)}`);
        error.diagnostics = diagnostics;
        reject(error);
        return;
      }
      resolve({status, focus: events.find((event) => event.type === 'focus')});
    });
  });
}

module.exports = {ProbeClient, once};
