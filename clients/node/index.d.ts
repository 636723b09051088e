/// <reference types="node" />
import {EventEmitter} from 'node:events';
import type {FocusEvent, IdleEvent, LockEvent, ProbeEvent, StatusEvent} from './events';

export type {FocusEvent, IdleEvent, LockEvent, ProbeEvent, StatusEvent};

export const PROTOCOL_VERSION: 1;
/** This package's version; the probe's protocol version is each event's `v`. */
export const version: string;

export interface RestartOptions {
  /** Delay before the first restart; it doubles with every restart in a row. Default 500. */
  initialDelayMs?: number;
  /** The longest delay; a probe that ran this long starts the count over. Default 30000. */
  maxDelayMs?: number;
}

export interface ProbeClientOptions {
  /** The probe binary; else ORVEL_PROBE, else bin/orvel-probe in this package. */
  probePath?: string;
  /** The probe's environment (ORVEL_BACKEND, DISPLAY...). Default: this process's. */
  env?: NodeJS.ProcessEnv;
  /** Start the probe again when it exits on its own. Default false. */
  restart?: boolean | RestartOptions;
  /** Longer lines are reported as lineError and skipped. Default 1 MiB. */
  maxLineBytes?: number;
  /** How long stop() waits before it kills the probe. Default 2000. */
  stopTimeoutMs?: number;
  /** Events the async iterator holds before it stops reading the probe. Default 64. */
  queueLimit?: number;
  /**
   * Also report idleness and the session's lock ('idle' and 'lock' events): idle once no input
   * has come for this many whole seconds (1 to 86400). Default: neither is reported. The
   * constructor throws a RangeError for any other value.
   */
  idleAfterSeconds?: number;
}

export interface ProbeExit {
  code: number | null;
  signal: NodeJS.Signals | null;
  /** Set when the probe could not be started at all. */
  error: Error | null;
  restarting: boolean;
  delayMs: number;
}

export class ProbeLineError extends Error {
  /** The offending line when it could be decoded, cut to 200 characters; else empty. */
  readonly line: string;
}

export class ProbeNotFoundError extends Error {
  /** Every place that was tried, and why it did not do. */
  readonly tried: string[];
}

export class ProbeClient extends EventEmitter implements AsyncIterable<ProbeEvent> {
  constructor(options?: ProbeClientOptions);
  /** Starts the probe; throws ProbeNotFoundError when there is none to start. */
  start(): this;
  /** Closes the probe's standard input, waits, kills after the timeout; no restart follows. */
  stop(options?: {timeoutMs?: number}): Promise<ProbeExit | null>;
  [Symbol.asyncIterator](): AsyncIterator<ProbeEvent>;

  on(event: 'status', listener: (event: StatusEvent) => void): this;
  on(event: 'focus', listener: (event: FocusEvent) => void): this;
  on(event: 'idle', listener: (event: IdleEvent) => void): this;
  on(event: 'lock', listener: (event: LockEvent) => void): this;
  on(event: 'event', listener: (event: ProbeEvent) => void): this;
  on(event: 'lineError', listener: (error: ProbeLineError) => void): this;
  on(event: 'diagnostic', listener: (line: string) => void): this;
  on(event: 'spawn', listener: (pid: number) => void): this;
  on(event: 'exit', listener: (exit: ProbeExit) => void): this;
  on(event: 'end', listener: () => void): this;
  once(event: 'status', listener: (event: StatusEvent) => void): this;
  once(event: 'focus', listener: (event: FocusEvent) => void): this;
  once(event: 'idle', listener: (event: IdleEvent) => void): this;
  once(event: 'lock', listener: (event: LockEvent) => void): this;
  once(event: 'event', listener: (event: ProbeEvent) => void): this;
  once(event: 'lineError', listener: (error: ProbeLineError) => void): this;
  once(event: 'diagnostic', listener: (line: string) => void): this;
  once(event: 'spawn', listener: (pid: number) => void): this;
  once(event: 'exit', listener: (exit: ProbeExit) => void): this;
  once(event: 'end', listener: () => void): this;
}

export interface OnceOptions {
  probePath?: string;
  env?: NodeJS.ProcessEnv;
  maxLineBytes?: number;
  /** Kill the probe if it has not ended by then. Default 10000. */
  timeoutMs?: number;
}

/** Runs orvel-probe --once: its status line, and its focus line when an application is frontmost. */
export function once(options?: OnceOptions): Promise<{status: StatusEvent; focus?: FocusEvent}>;

/** Reads one line; throws ProbeLineError when it is not a usable line of this protocol. */
export function parseEvent(line: string): ProbeEvent;

/** The probe binary: the path given, else ORVEL_PROBE, else the one next to this package. */
export function findProbe(explicitPath?: string, env?: NodeJS.ProcessEnv): string;
