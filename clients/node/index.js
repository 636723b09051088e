'use strict';
// orvel-probe-client: start orvel-probe as a child process and read its events.
const {ProbeClient, once} = require('./lib/client');
const {parseEvent, PROTOCOL_VERSION} = require('./lib/events');
const {ProbeLineError} = require('./lib/lines');
const {findProbe, ProbeNotFoundError} = require('./lib/locate');
const {version} = require('./package.json');

module.exports = {
  ProbeClient,
  once,
  parseEvent,
  findProbe,
  ProbeLineError,
  ProbeNotFoundError,
  PROTOCOL_VERSION,
  /** This package's version; the probe's protocol version is each event's `v`. */
  version,
};
