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
  /** The desktop's stable id of the focused window, to compare for equality only (X11 window, sway con_id, KWin internalId, GNOME window id, Windows HWND); absent on macOS. */
  windowId?: string;
  url?: string;
  pageTitle?: string;
  private?: boolean;
}

export interface IdleEvent {
  /** Version of the line format. */
  v: 1;
  type: "idle";
  /** Milliseconds since 1970-01-01T00:00:00Z. */
  ts: number;
  /** Whether no input has come for the threshold (idle lines, only with --idle-after); ts is when input stopped (true) or came back (false). */
  idle: boolean;
}

export interface LockEvent {
  /** Version of the line format. */
  v: 1;
  type: "lock";
  /** Milliseconds since 1970-01-01T00:00:00Z. */
  ts: number;
  /** Whether the session is locked (lock lines, only with --idle-after). */
  locked: boolean;
}

export type ProbeEvent = StatusEvent | FocusEvent | IdleEvent | LockEvent;
