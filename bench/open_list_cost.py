#!/usr/bin/env python3
"""open-Old over a directory of 100,000 report files, beside nano's file
browser over the same directory: each program runs in an 80x25
pseudo-terminal; the time from the key that opens the list until its first
name is on the way to the terminal, and the program's peak RSS (VmHWM) then.

Usage: open_list_cost.py ROVAT [COUNT]
"""
import fcntl
import os
import pty
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from process_figures import proc_number  # noqa: E402

REPORT_SIZE = 1681
TIMEOUT = 60.0


def make_directory(count):
    d = tempfile.mkdtemp(prefix='rovat-bench-list-')
    record = b'0' * REPORT_SIZE
    for i in range(count):
        with open(os.path.join(d, 'R%06d' % i), 'wb') as f:
            f.write(record)
    return d


def read_until(fd, pid, wanted, seen):
    end = time.monotonic() + TIMEOUT
    while wanted not in seen:
        left = end - time.monotonic()
        if left <= 0:
            return seen, False
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return seen, False
            if not chunk:
                return seen, False
            seen += chunk
    return seen, True


def peak_rss_kb(pid):
    return proc_number(pid, 'status', 'VmHWM')


def run(argv, directory, ready, keys, first_name):
    """(milliseconds until the list shows, peak RSS in kB) or None."""
    home = tempfile.mkdtemp(prefix='rovat-bench-home-')
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
        os.chdir(directory)
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'TERM': 'xterm-256color', 'LC_ALL': 'C.UTF-8',
               'ESCDELAY': '50', 'HOME': home, 'XDG_STATE_HOME': os.path.join(home, 'state')}
        os.execve(argv[0], argv, env)
    try:
        seen, ok = read_until(fd, pid, ready, b'')
        if not ok:
            return None
        time.sleep(0.2)  # the first screen whole
        select.select([fd], [], [], 0)
        start = time.monotonic()
        os.write(fd, keys)
        _, ok = read_until(fd, pid, first_name, b'')
        elapsed = (time.monotonic() - start) * 1000
        rss = peak_rss_kb(pid)
        return (elapsed, rss) if ok else None
    finally:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        os.close(fd)
        shutil.rmtree(home, ignore_errors=True)


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    rovat = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    directory = make_directory(count)
    try:
        programs = [('rovat', [rovat], b'F10', b'\r' + b'o')]
        nano = shutil.which('nano')
        if nano:
            programs.append(("nano's browser", [nano, '--ignorercfiles'], b'GNU nano', b'\x12\x14'))
        print('open-Old over %d report files (median of 3 runs):' % count)
        rovat_rss = None
        for name, argv, ready, keys in programs:
            runs = [run(argv, directory, ready, keys, b'R000000') for _ in range(3)]
            runs = [r for r in runs if r]
            if not runs:
                print('  %-16s did not show the list' % name)
                continue
            ms, rss = median([r[0] for r in runs]), median([r[1] for r in runs])
            if name == 'rovat':
                rovat_rss = rss
            print('  %-16s %8.1f ms to the list   peak RSS %6d kB' % (name, ms, rss))
        if rovat_rss is not None:
            print('  rovat peak %s the 10 MB goal' % ('within' if rovat_rss <= 10 * 1024 else 'ABOVE'))
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == '__main__':
    main()
