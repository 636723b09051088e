// The ES module face of the package; the code is the CommonJS module beside it.
import client from './index.js';

export const {
  ProbeClient,
  once,
  parseEvent,
  findProbe,
  ProbeLineError,
  ProbeNotFoundError,
  PROTOCOL_VERSION,
  version,
} = client;
export default client;
