#!/usr/bin/env python3
"""Kills a process (SIGKILL) once it has stopped itself at the step of its
work it was told to stop at (KV_STOP_AT_STEP): it waits for the event, not
for a time, so a loaded machine changes nothing.

    kill_when.py PID_FILE

It starts before the process: it makes PID_FILE.ready once it runs, then
waits for PID_FILE to hold the process id. Exit code 0 when the process was
killed at its stop; 1 when it ended without stopping, or when nothing
happened for 120 s (a broken build fails instead of hanging)."""
import os
import signal
import sys
import time

LIMIT = 120


def state(pid):
    """The process's state letter (T: stopped, Z: ended and not yet waited
    for), or None when it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return None


def main():
    pid_file = sys.argv[1]
    open(pid_file + ".ready", "w").close()
    start = time.monotonic()
    while not os.path.exists(pid_file):
        if time.monotonic() - start > LIMIT:
            print("no process to kill")
            return 1
        time.sleep(0.001)
    with open(pid_file) as f:
        pid = int(f.read())
    start = time.monotonic()
    while True:
        s = state(pid)
        if s in (None, "Z", "X"):
            print("ended before its stop")
            return 1
        if s == "T":
            break
        if time.monotonic() - start > LIMIT:
            print("did not stop within %d s" % LIMIT)
            return 1
        time.sleep(0.001)
    os.kill(pid, signal.SIGKILL)
    print("killed at its stop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
