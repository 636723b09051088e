'use strict';
// Finds the probe binary: an explicit path, else the ORVEL_PROBE environment variable, else the
// binary shipped next to this package (bin/orvel-probe). An explicit path is the host's
// decision: when it names no file, that is the error, and no other probe is run in its place.
// Otherwise the first that names a file wins; the error says every place that was tried, and
// why it did not do.
const fs = require('node:fs');
const path = require('node:path');

const BINARY = process.platform === 'win32' ? 'orvel-probe.exe' : 'orvel-probe';

class ProbeNotFoundError extends Error {
  constructor(tried) {
    super(`orvel-probe was not found; tried: ${tried.join('; ')}`);
    this.name = 'ProbeNotFoundError';
    this.tried = tried;
  }
}

function isFile(candidate) {
  try {
    return fs.statSync(candidate).isFile();
  } catch {
    return false;
  }
}

/**
 * @param {string} [explicitPath]
 * @param {NodeJS.ProcessEnv} [env]
 * @returns {string}
 */
function findProbe(explicitPath, env = process.env) {
  if (explicitPath) {
    if (isFile(explicitPath)) {
      return path.resolve(explicitPath);
    }
    throw new ProbeNotFoundError([`the path given: ${explicitPath} does not exist`]);
  }
  const tried = [];
  const candidates = [
    ['the path given', explicitPath],
    ['ORVEL_PROBE', env.ORVEL_PROBE],
    ['next to the package', path.join(__dirname, '..', 'bin', BINARY)],
  ];
  for (const [where, candidate] of candidates) {
    if (!candidate) {
      tried.push(`${where}: not set`);
      continue;
    }
    if (isFile(candidate)) {
      return path.resolve(candidate);
    }
    tried.push(`${where}: ${candidate} does not exist`);
  }
  throw new ProbeNotFoundError(tried);
}

module.exports = {findProbe, ProbeNotFoundError};
