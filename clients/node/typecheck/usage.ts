// Compiled with `npm run check-types` (tsc --strict, no output): the declarations must let a
// host write this, and must reject what the comments marked @ts-expect-error say.
import {ProbeClient, once, parseEvent, type FocusEvent, type ProbeEvent} from '..';

async function host(): Promise<void> {
  const client = new ProbeClient(
      {probePath: '/opt/orvel-probe', restart: {initialDelayMs: 100}, idleAfterSeconds: 300});
  client.on('idle', (event) => {
    const away: boolean = event.idle;
    void away;
  });
  client.on('lock', (event) => {
    const locked: boolean = event.locked;
    // @ts-expect-error: a lock event has no idle key
    void event.idle;
    void locked;
  });
  client.on('focus', (event: FocusEvent) => {
    const title: string | undefined = event.title;
    const pid: number | undefined = event.pid;
    void title, pid;
  });
  client.on('status', (event) => {
    const granted: boolean = event.accessibility;
    void granted;
  });
  client.on('exit', (exit) => void exit.restarting);
  client.start();
  for await (const event of client) {
    if (event.type === 'focus') {
      const app: string | undefined = event.app;
      void app;
      // @ts-expect-error: a focus event has no accessibility key
      void event.accessibility;
    }
  }
  const result = await once();
  const frontmost: FocusEvent | undefined = result.focus;
  void frontmost;
  const parsed: ProbeEvent = parseEvent('{}');
  // @ts-expect-error: the version is the literal 1
  const version: 2 = parsed.v;
  void version;
  await client.stop({timeoutMs: 500});
}

void host;
