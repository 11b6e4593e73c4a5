#!/usr/bin/env python3
"""Runs a program on a pseudo-terminal of 25 rows and 80 columns as its user
would: waits until it has drawn its screen, types the keys, and exits with
the program's own exit status (124 when it does not end in time).

    pty_run.py KEYS PROGRAM [ARGS...]    KEYS in Python escapes, e.g. '12\\r\\x1b'

With PTY_OUT=FILE everything the program wrote to the terminal is kept there.
"""
import fcntl, os, pty, select, signal, struct, sys, termios, time


def drain(fd, quiet_for, limit, first=False):
    """Reads what the program writes until it has been quiet for `quiet_for` s
    (with `first`, only once it has written something)."""
    end = time.time() + limit
    last = time.time()
    seen = not first
    while time.time() < end:
        r, _, _ = select.select([fd], [], [], 0.05)
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            if OUT:
                OUT.write(data)
            seen = True
            # The terminal driver asks where the cursor is: a terminal answers.
            for _ in range(data.count(b'\x1b[6n')):
                os.write(fd, b'\x1b[1;2R')
            last = time.time()
        elif seen and time.time() - last > quiet_for:
            return True
    return True


OUT = open(os.environ['PTY_OUT'], 'wb') if os.environ.get('PTY_OUT') else None


def main():
    keys = sys.argv[1].encode('latin-1').decode('unicode_escape').encode('latin-1')
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
        os.environ['TERM'] = 'xterm'
        os.execvp(sys.argv[2], sys.argv[2:])
    drain(fd, 0.5, 20, first=True)
    for k in keys:
        os.write(fd, bytes([k]))
        # An Esc alone must not run into the next key as a sequence.
        drain(fd, 0.3 if k == 27 else 0.02, 5)
    end = time.time() + 10
    while time.time() < end:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            sys.exit(os.waitstatus_to_exitcode(status))
        drain(fd, 0.05, 0.2)
    os.kill(pid, signal.SIGKILL)
    sys.exit(124)


main()
