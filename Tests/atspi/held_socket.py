#!/usr/bin/python3
"""A local socket that holds whoever connects to it, for the tests of what a peer cannot make
the probe wait for. Usage: held_socket.py KIND PATH, where KIND is
  full     listens with its backlog full: a blocking connect would wait for room for good;
  silent   listens and never accepts: the connection is made, and nothing ever answers;
  mute     accepts, reads what comes, and never speaks;
  greeted  accepts and lets the client authenticate, then answers no message (a bus's Hello);
  flood    accepts and sends bytes without end, never a whole line;
  huge     lets the client authenticate, then answers with a message that claims 64 MiB and
           sends bytes without end;
  chatter  lets the client authenticate, then answers no message and sends signals without end
           (any application on a bus may send them to the client's name).
Prints "ready" once it listens; ends at the end of standard input."""
import os
import socket
import struct
import sys
import threading

KIND, PATH = sys.argv[1:3]
GUID = "0123456789abcdef0123456789abcdef"

listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(PATH)
held = []  # every socket stays open until the end


def pad(data, alignment):
    return data + b"\x00" * (-len(data) % alignment)


def field(code, signature, text):
    """A header field whose value is a string or an object path."""
    value = text.encode()
    return (struct.pack("<B", code) + b"\x01" + signature.encode() + b"\x00" +
            struct.pack("<I", len(value)) + value + b"\x00")


def serve(peer):
    try:
        if KIND == "flood":
            chunk = b"x" * 65536
            while True:
                peer.sendall(chunk)
        if KIND in ("greeted", "huge", "chatter"):
            received = b""
            while b"\r\n" not in received:
                received += peer.recv(4096) or b"\r\n"
            peer.sendall(f"OK {GUID}\r\n".encode())
        if KIND == "huge":
            # A method return (little endian, version 1) whose body claims 64 MiB.
            header = b"l\x02\x00\x01" + struct.pack("<III", 64 << 20, 1, 0)
            peer.sendall(header)
            chunk = b"\x00" * 65536
            while True:
                peer.sendall(chunk)
        if KIND == "chatter":
            while b"BEGIN\r\n" not in received:
                received += peer.recv(4096) or b"BEGIN\r\n"
            # A signal (little endian, version 1, serial 1, no body) with its path, interface
            # and member, a hundred at a time.
            fields = (pad(field(1, "o", "/org/a11y/atspi/accessible/root"), 8) +
                      pad(field(2, "s", "org.a11y.atspi.Event.Object"), 8) +
                      field(3, "s", "StateChanged"))
            signal = (b"l\x04\x01\x01" + struct.pack("<III", 0, 1, len(fields)) +
                      pad(fields, 8))
            chunk = signal * 100
            while True:
                peer.sendall(chunk)
        while peer.recv(65536):
            pass
    except OSError:
        pass


def accept():
    while True:
        try:
            peer, _ = listener.accept()
        except OSError:
            return
        held.append(peer)
        threading.Thread(target=serve, args=(peer,), daemon=True).start()


if KIND == "full":
    listener.listen(0)
    while True:  # connections that wait in the backlog until it has no room left
        waiting = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        waiting.setblocking(False)
        try:
            waiting.connect(PATH)
        except BlockingIOError:
            waiting.close()
            break
        held.append(waiting)
elif KIND == "silent":
    listener.listen(16)
elif KIND in ("mute", "greeted", "flood", "huge", "chatter"):
    listener.listen(16)
    threading.Thread(target=accept, daemon=True).start()
else:
    raise SystemExit(f"unknown kind {KIND}")
print("ready", flush=True)
sys.stdin.read()
os.unlink(PATH)
