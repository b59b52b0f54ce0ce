#!/usr/bin/env python3
"""What a keystroke costs on the terminal.

Runs rovat, sc and nano in an 80x25 pseudo-terminal (TERM=xterm-256color,
a UTF-8 locale, a scratch start-up directory each, rovat's with its
rovat.cfg as after a first start), sends a fixed script of
steps and measures for every step the bytes written, the time from the key
to the last byte (50 ms of quiet counts as settled), the write bursts, the
cells that changed on a model of the terminal, bytes per changed cell and
the write() calls the program made for the step; the same steps of rovat in
a 132x43 terminal; then the peak RSS of each program. One more round of
rovat's steps runs under strace, untimed, to tell its write() calls to the
terminal (its standard output) from those to files (the recovery file and
the settings). Prints one table with rovat/peer ratios
and the targets met or missed.

Then how often each program wakes while nobody types (its voluntary
context switches over 10 idle seconds), and, for rovat, the keys per
second of a paste (1 MB typed ahead in one go) into a text field and into
an amount field.

Usage: keystroke_cost.py ROVAT_BINARY [--rounds N] [--idle-seconds N] [--paste-bytes N] [--json FILE]
"""
import argparse
import fcntl
import json
import os
import pty
import re
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_model  # noqa: E402
from process_figures import proc_number  # noqa: E402

ROWS, COLS = 25, 80
LARGE = (43, 132)
QUIET = 0.050      # this long without output: the step has settled
FIRST_BYTE = 0.300  # how long a step may take to start answering (a lone ESC waits ESCDELAY first)
BURST_GAP = 0.005  # output separated by a longer gap is a new burst
TIMEOUT = 5.0


def keys(name, app_cursor):
    """xterm's bytes for a key, as the cursor-key mode in force selects."""
    arrows = {'up': 'A', 'down': 'B', 'right': 'C', 'left': 'D'}
    if name in arrows:
        return ('\x1bO' if app_cursor else '\x1b[') + arrows[name]
    table = {'enter': '\r', 'esc': '\x1b', 'tab': '\t', 'f1': '\x1bOP', 'f9': '\x1b[20~',
             'f10': '\x1b[21~', 'ctrl-l': '\x0c', 'ctrl-x': '\x18'}
    return table.get(name, name)


WRITE_CALL = re.compile(r'^(?:\d+ +)?(?:write|writev|pwrite64|pwritev|pwritev2)\((\d+),')


class WriteTrace:
    """The write() calls strace has logged so far, by file descriptor: the
    terminal is standard output (rovat puts its own description there)."""

    def __init__(self, path):
        self.path = path
        self.offset = 0

    def take(self):
        terminal = files = 0
        with open(self.path, 'rb') as f:
            f.seek(self.offset)
            data = f.read()
        # Only whole lines: strace may be in the middle of one.
        end = data.rfind(b'\n') + 1
        self.offset += end
        for line in data[:end].decode('utf-8', 'replace').splitlines():
            m = WRITE_CALL.match(line)
            if m and not line.rstrip().endswith('= -1'):
                if m.group(1) == '1':
                    terminal += 1
                else:
                    files += 1
        return terminal, files


def write_calls(pid):
    """The write() calls the process has made so far (its syscw), or None."""
    return proc_number(pid, 'io', 'syscw')


class Session:
    def __init__(self, argv, cwd, env_extra=None, size=(ROWS, COLS), trace=None):
        rows, cols = size
        self.trace = WriteTrace(trace) if trace else None
        if trace:
            argv = ['strace', '-f', '-qq', '-e', 'trace=write,writev,pwrite64,pwritev,pwritev2', '-e', 'signal=none',
                    '-o', trace] + argv
        self.screen = terminal_model.Screen(rows, cols)
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'HOME': cwd,
               'TERM': 'xterm-256color', 'LC_ALL': 'C.UTF-8', 'LANG': 'C.UTF-8'}
        env.update(env_extra or {})
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack('HHHH', rows, cols, 0, 0))
        self.status = None
        self.writes = 0

    def _read(self):
        """Reads until the program has been quiet for QUIET after its first
        byte (or sent nothing for FIRST_BYTE); returns the chunks with their
        arrival times."""
        chunks = []
        last = time.monotonic()
        start = last
        while True:
            wait = (QUIET if chunks else FIRST_BYTE) - (time.monotonic() - last)
            if wait <= 0 or time.monotonic() - start > TIMEOUT:
                break
            r, _, _ = select.select([self.fd], [], [], wait)
            if not r:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                break
            if not data:
                break
            last = time.monotonic()
            chunks.append((last, data))
        return chunks

    def step(self, key_names, sent_at=None):
        before = self.screen.snapshot()
        cursor_before = (self.screen.row, self.screen.col)
        t0 = time.monotonic()
        # A step's keys go in one write, as typed ahead of the program.
        os.write(self.fd, ''.join(keys(n, self.screen.app_cursor) for n in key_names).encode('utf-8'))
        chunks = self._read()
        writes = write_calls(self.pid)
        step_writes = writes - self.writes if writes is not None else None
        self.writes = writes if writes is not None else self.writes
        terminal_writes, file_writes = self.trace.take() if self.trace else (None, None)
        data = b''.join(c for _, c in chunks)
        self.screen.feed(data)
        bursts = 0
        previous = None
        for t, _ in chunks:
            if previous is None or t - previous > BURST_GAP:
                bursts += 1
            previous = t
        after = self.screen.snapshot()
        runs = terminal_model.changes(before, after)
        cells = sum(len(c) for _, _, c in runs)
        cursor_after = (self.screen.row, self.screen.col)
        return {
            'bytes': len(data),
            'ms': (chunks[-1][0] - t0) * 1000 if chunks else 0.0,
            'bursts': bursts,
            'cells': cells,
            'floor': terminal_model.floor_bytes(runs, cursor_before, cursor_after),
            'sgr': count_sgr(data),
            'writes': step_writes,
            'terminal_writes': terminal_writes,
            'file_writes': file_writes,
            'data': data,
        }

    def peak_rss_kb(self):
        return proc_number(self.pid, 'status', 'VmHWM')

    def wait_exit(self, timeout=3.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = status
                return True
            try:
                r, _, _ = select.select([self.fd], [], [], 0.02)
                if r:
                    os.read(self.fd, 65536)
            except OSError:
                pass
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        return False

    def close(self):
        try:
            os.close(self.fd)
        except OSError:
            pass


def count_sgr(data):
    """The attribute changes (SGR sequences) in a byte stream."""
    count, i = 0, data.find(b'\x1b[')
    while i >= 0:
        j = i + 2
        while j < len(data) and not 0x40 <= data[j] <= 0x7E:
            j += 1
        count += j < len(data) and data[j] == ord('m')
        i = data.find(b'\x1b[', j)
    return count


# Each program's script: (step kind, label, keys), with setup steps (kind
# None) that are not reported. Kinds name steps that are comparable across
# the programs.
def rovat_script():
    return [
        ('start', 'start-up', []),
        (None, 'open-New', ['F', 'N']),
        (None, 'to Monday hotel', ['tab'] * 25),
        ('digit', 'one digit typed', ['7']),
        # The first change creates the recovery file; later ones overwrite it in place.
        ('enter', 'Enter on the amount', ['enter']),
        ('enter', 'digit, Enter on the next', ['8', 'enter']),
        ('downs', 'ten Downs', ['down'] * 10),
        ('switch', 'F10 to page 2', ['f10']),
        ('switch', 'F9 back to page 1', ['f9']),
        ('menu', 'ESC to the menu', ['esc']),
        ('menu', 'ESC out of the menu', ['esc']),
        ('help', 'F1 help', ['f1']),
        ('help', 'a key closes help', ['enter']),
        (None, 'menu for Quit', ['esc']),
        ('quit', 'Quit (Q, Enter)', ['Q', 'enter']),
    ]


def sc_script():
    setup = []
    for v in '12345':
        setup.append((None, 'a number', ['=', v, 'enter', 'down']))
    return [('start', 'start-up', [])] + setup + [
        (None, 'a @sum', ['=', '@', 's', 'u', 'm', '(', 'A', '0', ':', 'A', '4', ')', 'enter']),
        (None, 'to A1, entry', ['up', 'up', 'up', 'up', '=']),
        ('digit', 'one digit typed', ['7']),
        ('enter', 'Enter (the @sum changes)', ['enter']),
        ('downs', 'ten Downs', ['down'] * 10),
        ('switch', 'Ctrl-L redraw', ['ctrl-l']),
        ('quit', 'quit (q, n)', ['q', 'n']),
    ]


def nano_script():
    return [
        ('start', 'start-up', []),
        ('digit', 'one digit typed', ['7']),
        ('enter', 'Enter (new line)', ['enter']),
        ('downs', 'ten Downs', ['down'] * 10),
        ('switch', 'Ctrl-L redraw', ['ctrl-l']),
        ('help', 'help (Ctrl-G)', ['\x07']),
        ('help', 'help closed (Ctrl-X)', ['ctrl-x']),
        ('quit', 'quit (Ctrl-X, n)', ['ctrl-x', 'n']),
    ]


def run_program(name, argv, script, prepare=None, size=(ROWS, COLS), traced=False):
    scratch = tempfile.mkdtemp(prefix='rovat-bench-')
    try:
        if prepare:
            prepare(scratch)
        # The trace goes beside the start-up directory, not into it.
        trace = scratch + '.writes' if traced else None
        session = Session(argv, scratch, {'ESCDELAY': '50'} if name.startswith('rovat') else None, size, trace)
        rows, rss = [], None
        for kind, label, key_names in script:
            if kind == 'quit':
                rss = session.peak_rss_kb()
            result = session.step(key_names)
            if kind:
                result.update(kind=kind, label=label)
                rows.append(result)
        session.wait_exit()
        session.close()
        return rows, rss
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        if traced:
            try:
                os.unlink(scratch + '.writes')
            except OSError:
                pass


def voluntary_switches(pid):
    return proc_number(pid, 'status', 'voluntary_ctxt_switches')


def idle_wakeups(name, argv, seconds, prepare=None):
    """The program's voluntary context switches over seconds with no key,
    once its start-up screen has settled."""
    scratch = tempfile.mkdtemp(prefix='rovat-bench-')
    try:
        if prepare:
            prepare(scratch)
        session = Session(argv, scratch, {'ESCDELAY': '50'} if name == 'rovat' else None)
        session.step([])
        before = voluntary_switches(session.pid)
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            # Whatever it writes is read, so that it never waits for the terminal.
            r, _, _ = select.select([session.fd], [], [], end - time.monotonic())
            if r:
                try:
                    os.read(session.fd, 65536)
                except OSError:
                    break
        after = voluntary_switches(session.pid)
        os.kill(session.pid, signal.SIGTERM)
        session.wait_exit()
        session.close()
        return after - before if before is not None and after is not None else None
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def paste_rate(argv, field_keys, filler, size):
    """Keys per second for size bytes of filler pasted into the field that
    field_keys lead to after New: from the first byte written to the help
    box that an F1 sent after the paste opens."""
    scratch = tempfile.mkdtemp(prefix='rovat-bench-')
    try:
        session = Session(argv, scratch, {'ESCDELAY': '50'})
        session.step([])
        session.step(['F', 'N'] + field_keys)
        paste = (filler * (size // len(filler) + 1))[:size].encode('ascii') + keys('f1', False).encode('ascii')
        seen = b''
        done = 0
        t0 = time.monotonic()
        while time.monotonic() - t0 < 3600:
            r, w, _ = select.select([session.fd], [session.fd] if done < len(paste) else [], [], 1.0)
            if w:
                done += os.write(session.fd, paste[done:done + 4096])
            if r:
                try:
                    data = os.read(session.fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                # The help box appears only once the F1 is read.
                seen = (seen + data)[-4096:]
                if done == len(paste) and b'ENTER to return' in seen:
                    break
        elapsed = time.monotonic() - t0
        session.step(['enter', 'esc', 'Q', 'enter'])
        session.wait_exit()
        session.close()
        return size / elapsed
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def median_rows(runs):
    """Per step, the median of each figure over the rounds."""
    out = []
    for steps in zip(*runs):
        row = dict(steps[0])
        for k in ('bytes', 'ms', 'bursts', 'cells', 'floor', 'sgr', 'writes'):
            if any(s[k] is None for s in steps):
                row[k] = None
                continue
            values = sorted(s[k] for s in steps)
            row[k] = values[len(values) // 2]
        out.append(row)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('rovat')
    parser.add_argument('--rounds', type=int, default=5)
    parser.add_argument('--idle-seconds', type=float, default=10)
    parser.add_argument('--paste-bytes', type=int, default=1 << 20)
    parser.add_argument('--json')
    args = parser.parse_args()

    def nano_file(d):
        with open(os.path.join(d, 'notes.txt'), 'w') as f:
            f.write(''.join('line %d of the notes\n' % i for i in range(40)))

    def rovat_settings(d):
        # Every start but the first finds rovat.cfg (here the values it is
        # created with); the first, which creates it and waits for the disk
        # twice, is the 132x43 run's.
        with open(os.path.join(d, 'rovat.cfg'), 'wb') as f:
            f.write(b'N\x07\x07\x07p\x07d' + bytes(18))

    programs = [('rovat', [os.path.abspath(args.rovat)], rovat_script(), rovat_settings)]
    # The same steps in a large terminal, where the form stands in the middle.
    large = ('rovat %dx%d' % (LARGE[1], LARGE[0]), [os.path.abspath(args.rovat)], rovat_script(), None)
    for peer, argv, script, prep in (('sc', ['sc'], sc_script(), None),
                                     ('nano', ['nano', '--ignorercfiles', 'notes.txt'], nano_script(), nano_file)):
        if shutil.which(argv[0]):
            programs.append((peer, argv, script, prep))
        else:
            print('%s not installed: no comparison with it (scripts/deps.sh bench)' % peer)

    # Rounds alternate between the programs, so that a busy machine slows
    # them alike.
    runs = {name: [] for name, _, _, _ in programs}
    peaks = {name: [] for name, _, _, _ in programs}
    runs[large[0]] = []
    peaks[large[0]] = []
    for _ in range(args.rounds):
        for name, argv, script, prep in programs:
            rows, rss = run_program(name, argv, script, prep)
            runs[name].append(rows)
            peaks[name].append(rss or 0)
        rows, rss = run_program(large[0], large[1], large[2], size=LARGE)
        runs[large[0]].append(rows)
        peaks[large[0]].append(rss or 0)
    results = {name: (median_rows(runs[name]), sorted(peaks[name])[len(peaks[name]) // 2]) for name in runs}
    large_result = results.pop(large[0])
    if shutil.which('strace'):
        name, argv, script, prep = programs[0]
        traced, _ = run_program(name, argv, script, prep, traced=True)
        for row, counted in zip(results['rovat'][0], traced):
            row['terminal_writes'] = counted['terminal_writes']
            row['file_writes'] = counted['file_writes']
    else:
        print('strace not installed: writes not told apart by target (scripts/deps.sh bench)')

    report(results, large[0], large_result)
    if args.idle_seconds > 0:
        print()
        wakeups = ['%s %s' % (name, idle_wakeups(name, argv, args.idle_seconds, prep))
                   for name, argv, _, prep in programs]
        print('idle wake-ups (voluntary context switches in %g s without a key): %s'
              % (args.idle_seconds, ', '.join(wakeups)))
    if args.paste_bytes > 0:
        print()
        argv = [os.path.abspath(args.rovat)]
        for label, field_keys, filler in (('text field (Name)', [], 'abcdefghij'),
                                          ('amount field (Monday hotel)', ['tab'] * 25, '1234567890')):
            rate = paste_rate(argv, field_keys, filler, args.paste_bytes)
            print('paste of %d bytes into the %s: %.0f keys/s' % (args.paste_bytes, label, rate))
    if args.json:
        with open(args.json, 'w') as f:
            json.dump({n: {'steps': [{k: v for k, v in r.items() if k != 'data'} for r in rows], 'rss_kb': rss}
                       for n, (rows, rss) in results.items()}, f, indent=1)


def writes_text(row):
    return '-' if row['writes'] is None else str(row['writes'])


def count_text(row, key):
    return '-' if row.get(key) is None else str(row[key])


def fastest(rows, kind):
    times = [r['ms'] for r in rows if r['kind'] == kind]
    return min(times) if times else None


def report(results, large_name, large_result):
    rovat_rows, rovat_rss = results['rovat']
    peers = [p for p in results if p != 'rovat']
    head = '%-24s %6s %6s %5s %3s %3s %3s %6s %5s %7s %4s' % ('rovat step', 'bytes', 'floor', 'x', 'wr', 'tw', 'fw',
                                                             'cells', 'B/cel', 'ms', 'bur')
    for p in peers:
        head += '  %-8s' % ('ms/' + p)
    print(head)
    print('-' * len(head))
    misses = []
    for r in rovat_rows:
        ratio = r['bytes'] / r['floor'] if r['floor'] else float('inf') if r['bytes'] else 1.0
        per_cell = r['bytes'] / r['cells'] if r['cells'] else float('nan')
        line = '%-24s %6d %6d %5.2f %3s %3s %3s %6d %5.1f %7.1f %4d' % (
            r['label'], r['bytes'], r['floor'], ratio, writes_text(r), count_text(r, 'terminal_writes'),
            count_text(r, 'file_writes'), r['cells'], per_cell, r['ms'], r['bursts'])
        for p in peers:
            peer_ms = fastest(results[p][0], r['kind'])
            line += '  %-8s' % ('%.2f' % (r['ms'] / peer_ms) if peer_ms else '-')
            if peer_ms and r['ms'] > peer_ms * 1.05 + 1.0:
                misses.append('%s: %.1f ms, %s takes %.1f ms' % (r['label'], r['ms'], p, peer_ms))
        print(line)
        if r['kind'] != 'quit' and r['bytes'] > 1.05 * r['floor']:
            misses.append('%s: %d bytes, floor %d (%.2fx)' % (r['label'], r['bytes'], r['floor'], ratio))
        # One write per screen update: the terminal's, where the trace tells them apart.
        screen_writes = r['terminal_writes'] if r.get('terminal_writes') is not None else r['writes']
        if r['kind'] != 'quit' and screen_writes is not None and screen_writes > 1:
            misses.append('%s: %d writes to the terminal' % (r['label'], screen_writes))
        if r['kind'] != 'quit' and r['bursts'] > 1:
            misses.append('%s: %d bursts' % (r['label'], r['bursts']))
        if r['kind'] == 'digit':
            extra = r['bytes'] - 1
            if extra > 0 and (r['sgr'] > 1 or extra > len('\x1b[0;37;40m')):
                misses.append('digit: %d bytes, %d attribute changes: %r' % (r['bytes'], r['sgr'], r['data']))
    print('wr: write() calls of the step (median, all targets); tw, fw: of those, to the terminal and to files '
          '(one traced round)')
    print()
    large_rows, _ = large_result
    print('%s, in a new directory (rovat.cfg created): ' % large_name + '; '.join(
        '%s %dB (floor %d, %.2fx) %sw %.1fms' % (r['label'], r['bytes'], r['floor'],
                                                 r['bytes'] / r['floor'] if r['floor'] else 0.0, writes_text(r), r['ms'])
        for r in large_rows))
    for r in large_rows:
        if r['kind'] != 'quit' and r['floor'] and r['bytes'] > 1.05 * r['floor']:
            misses.append('%s, %s: %d bytes, floor %d' % (large_name, r['label'], r['bytes'], r['floor']))
    start = [r['ms'] for r in rovat_rows if r['kind'] == 'start']
    for p in peers:
        peer_start = [r['ms'] for r in results[p][0] if r['kind'] == 'start']
        if start and peer_start:
            print('start-up median: rovat %.1f ms, %s %.1f ms (%.2fx)' % (start[0], p, peer_start[0],
                                                                        start[0] / peer_start[0]))
    print()
    for p in peers:
        rows, _ = results[p]
        print('%s steps: ' % p + '; '.join('%s %dB %.1fms %d cells' % (r['label'], r['bytes'], r['ms'], r['cells'])
                                           for r in rows))
    print()
    print('peak RSS (VmHWM): ' + ', '.join('%s %s kB' % (n, results[n][1]) for n in results))
    for p in peers:
        if results[p][1] and rovat_rss and rovat_rss >= results[p][1]:
            misses.append('peak RSS %d kB, %s %d kB' % (rovat_rss, p, results[p][1]))
    print()
    if misses:
        print('targets missed:')
        for m in misses:
            print('  ' + m)
    else:
        print('every target met')


if __name__ == '__main__':
    main()
