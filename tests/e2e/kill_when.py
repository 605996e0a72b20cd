#!/usr/bin/env python3
"""Kills a process (SIGKILL) at a chosen moment of its work: once one of the
host paths (glob patterns) exists, or at once when none is given, and then
after a further delay.

    kill_when.py PID_FILE DELAY_MS [PATTERN ...]

It starts before the process: it makes PID_FILE.ready once it runs, then
waits for PID_FILE to hold the process id, and counts time from there.
Prints the milliseconds from the process's start to the kill. Exit code 0
when the process was killed; 1 when it ended (or the wait took 20 s)
before."""
import glob
import os
import signal
import sys
import time


def running(pid):
    """Not ended: a process that has ended stays a zombie until its parent
    waits for it."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def main():
    pid_file, delay = sys.argv[1], float(sys.argv[2]) / 1000
    patterns = sys.argv[3:]
    open(pid_file + ".ready", "w").close()
    start = time.monotonic()
    while not os.path.exists(pid_file):
        if time.monotonic() - start > 20:
            print("no process to kill")
            return 1
        time.sleep(0.0001)
    with open(pid_file) as f:
        pid = int(f.read())
    start = time.monotonic()
    while patterns and not any(glob.glob(p) for p in patterns):
        if not running(pid) or time.monotonic() - start > 20:
            print("ended before the moment")
            return 1
        time.sleep(0.0001)
    if delay:
        time.sleep(delay)
    if not running(pid):
        print("ended before the moment")
        return 1
    os.kill(pid, signal.SIGKILL)
    print("killed after %d ms" % ((time.monotonic() - start) * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
