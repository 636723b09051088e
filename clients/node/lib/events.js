'use strict';
// Reads one event line into a typed event, as docs/protocol.md describes it: a line of an
// unknown version is refused, keys this client does not know are left out, and a known key
// with the wrong type makes the whole line unusable.
const {ProbeLineError} = require('./lines');

const PROTOCOL_VERSION = 1;
const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

const isText = (value) => typeof value === 'string';
const isFlag = (value) => typeof value === 'boolean';
const isPid = (value) => Number.isInteger(value) && value >= INT32_MIN && value <= INT32_MAX;

// The optional keys of each kind, with the test their value must pass.
const FOCUS_KEYS = {
  bundleId: isText,
  app: isText,
  pid: isPid,
  title: isText,
  windowId: isText,
  url: isText,
  pageTitle: isText,
  private: isFlag,
};

/**
 * @param {string} line one line of the probe's output, without its line feed
 * @returns {import('../events').ProbeEvent}
 * @throws {ProbeLineError}
 */
function parseEvent(line) {
  let object;
  try {
    object = JSON.parse(line);
  } catch {
    throw new ProbeLineError('a line that is not JSON was skipped', line);
  }
  if (object === null || typeof object !== 'object' || Array.isArray(object)) {
    throw new ProbeLineError('a line that is not a JSON object was skipped', line);
  }
  if (object.v !== PROTOCOL_VERSION) {
    throw new ProbeLineError(`a line of protocol version ${JSON.stringify(object.v)} ` +
                             `(this client reads ${PROTOCOL_VERSION}) was skipped`, line);
  }
  if (!Number.isSafeInteger(object.ts)) {
    throw new ProbeLineError('a line without an integer "ts" was skipped', line);
  }
  if (object.type === 'status') {
    if (!isFlag(object.accessibility)) {
      throw new ProbeLineError('a status line without a boolean "accessibility" was skipped',
                               line);
    }
    return {v: object.v, type: 'status', ts: object.ts, accessibility: object.accessibility};
  }
  // Written only when the host asked for them (idleAfterSeconds).
  for (const [type, key] of [['idle', 'idle'], ['lock', 'locked']]) {
    if (object.type === type) {
      if (!isFlag(object[key])) {
        throw new ProbeLineError(`a ${type} line without a boolean "${key}" was skipped`, line);
      }
      return {v: object.v, type, ts: object.ts, [key]: object[key]};
    }
  }
  if (object.type !== 'focus') {
    throw new ProbeLineError(`a line of unknown type ${JSON.stringify(object.type)} was skipped`,
                             line);
  }
  const event = {v: object.v, type: 'focus', ts: object.ts};
  for (const [key, valid] of Object.entries(FOCUS_KEYS)) {
    if (!(key in object)) {
      continue;
    }
    if (!valid(object[key])) {
      throw new ProbeLineError(`a focus line with a wrong "${key}" was skipped`, line);
    }
    event[key] = object[key];
  }
  return event;
}

module.exports = {parseEvent, PROTOCOL_VERSION, FOCUS_KEYS};
