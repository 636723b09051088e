// Generated from docs/event-line.schema.json by scripts/generate-types.js; do not edit.

export interface StatusEvent {
  /** Version of the line format. */
  v: 1;
  type: "status";
  /** Milliseconds since 1970-01-01T00:00:00Z. */
  ts: number;
  accessibility: boolean;
}

export interface FocusEvent {
  /** Version of the line format. */
  v: 1;
  type: "focus";
  /** Milliseconds since 1970-01-01T00:00:00Z. */
  ts: number;
  bundleId?: string;
  app?: string;
  /** Absent where the desktop tells none (the wlroots foreign-toplevel protocol, an X window without one). */
  pid?: number;
  title?: string;
  url?: string;
  pageTitle?: string;
  private?: boolean;
}

export type ProbeEvent = StatusEvent | FocusEvent;
