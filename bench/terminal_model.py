"""A small model of an xterm-256color screen: enough of the escape
sequences that ncurses and its peers emit to know which cells a byte stream
changed and what they show."""

DEC_GRAPHICS = {
    'j': '┘', 'k': '┐', 'l': '┌', 'm': '└', 'n': '┼', 'q': '─', 't': '├', 'u': '┤',
    'v': '┴', 'w': '┬', 'x': '│', 'a': '▒', '`': '◆', 'f': '°', 'g': '±', '~': '·',
    '0': '█', 'h': '░', 'y': '≤', 'z': '≥', '{': 'π', '|': '≠', '}': '£', ',': '←',
    '+': '→', '.': '↓', '-': '↑',
}

DEFAULT_ATTR = (None, None, frozenset())


class Screen:
    def __init__(self, rows, cols):
        self.rows, self.cols = rows, cols
        self.main = self._blank()
        self.alt = self._blank()
        self.cells = self.main
        self.row = self.col = 0
        self.pending_wrap = False
        self.fg = self.bg = None
        self.flags = set()
        self.top, self.bottom = 0, rows - 1
        self.charsets = ['B', 'B']
        self.shift = 0
        self.saved = (0, 0)
        self.app_cursor = False
        self.state = 'ground'
        self.buf = ''
        self.utf8 = b''
        self.attribute_changes = 0
        self.cursor_moves = 0

    def _blank(self):
        return [[(' ', DEFAULT_ATTR) for _ in range(self.cols)] for _ in range(self.rows)]

    def snapshot(self):
        return [list(r) for r in self.cells]

    def text(self):
        return '\n'.join(''.join(c for c, _ in r) for r in self.cells)

    def attr(self):
        return (self.fg, self.bg, frozenset(self.flags))

    # ---- input ----
    def feed(self, data: bytes):
        for b in data:
            self._byte(b)

    def _byte(self, b):
        if self.state == 'ground':
            if self.utf8:
                self.utf8 += bytes([b])
                need = 2 if self.utf8[0] >= 0xC0 else 1
                need = 3 if self.utf8[0] >= 0xE0 else need
                need = 4 if self.utf8[0] >= 0xF0 else need
                if len(self.utf8) == need:
                    self._put(self.utf8.decode('utf-8', 'replace'))
                    self.utf8 = b''
                return
            if b >= 0xC0:
                self.utf8 = bytes([b])
            elif b == 0x1B:
                self.state, self.buf = 'esc', ''
            elif b < 0x20 or b == 0x7F:
                self._control(b)
            else:
                self._put(chr(b))
        elif self.state == 'esc':
            c = chr(b)
            if c == '[':
                self.state, self.buf = 'csi', ''
            elif c == ']':
                self.state, self.buf = 'osc', ''
            elif c in '()':
                self.state, self.buf = 'charset', c
            elif c == '7':
                self.saved = (self.row, self.col)
                self.state = 'ground'
            elif c == '8':
                self.row, self.col = self.saved
                self.state = 'ground'
            elif c == 'M':
                self._reverse_index()
                self.state = 'ground'
            elif c in 'DE':
                if c == 'E':
                    self.col = 0
                self._line_feed()
                self.state = 'ground'
            elif c == 'c':
                self.__init__(self.rows, self.cols)
            else:  # '=', '>' and the like
                self.state = 'ground'
        elif self.state == 'charset':
            self.charsets[0 if self.buf == '(' else 1] = chr(b)
            self.state = 'ground'
        elif self.state == 'osc':
            if b == 0x07 or (b == 0x5C and self.buf.endswith('\x1b')):
                self.state = 'ground'
            else:
                self.buf += chr(b)
        elif self.state == 'csi':
            c = chr(b)
            if 0x40 <= b <= 0x7E:
                self._csi(self.buf, c)
                self.state = 'ground'
            else:
                self.buf += c

    def _control(self, b):
        if b == 0x0D:
            self.col = 0
            self.pending_wrap = False
        elif b == 0x0A or b == 0x0B or b == 0x0C:
            self._line_feed()
        elif b == 0x08:
            if self.col > 0:
                self.col -= 1
            self.pending_wrap = False
        elif b == 0x09:
            self.col = min(self.cols - 1, (self.col // 8 + 1) * 8)
        elif b == 0x0E:
            self.shift = 1
        elif b == 0x0F:
            self.shift = 0

    def _line_feed(self):
        self.pending_wrap = False
        if self.row == self.bottom:
            self._scroll_up(self.top, self.bottom, 1)
        elif self.row < self.rows - 1:
            self.row += 1

    def _reverse_index(self):
        if self.row == self.top:
            self._scroll_down(self.top, self.bottom, 1)
        elif self.row > 0:
            self.row -= 1

    def _scroll_up(self, top, bottom, n):
        for _ in range(n):
            del self.cells[top]
            self.cells.insert(bottom, [(' ', self._erase_attr())] * self.cols)

    def _scroll_down(self, top, bottom, n):
        for _ in range(n):
            del self.cells[bottom]
            self.cells.insert(top, [(' ', self._erase_attr())] * self.cols)

    def _erase_attr(self):
        # Erasing fills with the current background (xterm's bce).
        return (None, self.bg, frozenset())

    def _put(self, ch):
        if self.charsets[self.shift] == '0':
            ch = DEC_GRAPHICS.get(ch, ch)
        if self.pending_wrap:
            self.col = 0
            self._line_feed()
        self.cells[self.row][self.col] = (ch, self.attr())
        if self.col == self.cols - 1:
            self.pending_wrap = True
        else:
            self.col += 1

    def _csi(self, params, final):
        private = params.startswith('?') or params.startswith('>')
        body = params.lstrip('?>=')
        nums = [int(x) if x.isdigit() else None for x in body.split(';')] if body else []

        def n(i=0, default=1):
            v = nums[i] if i < len(nums) else None
            return default if v is None or v == 0 else v

        self.pending_wrap = self.pending_wrap and final in 'mhl'
        if final in 'Hf':
            self.row = min(self.rows - 1, n(0) - 1)
            self.col = min(self.cols - 1, n(1) - 1)
            self.cursor_moves += 1
        elif final == 'A':
            self.row = max(0, self.row - n())
            self.cursor_moves += 1
        elif final == 'B':
            self.row = min(self.rows - 1, self.row + n())
            self.cursor_moves += 1
        elif final == 'C':
            self.col = min(self.cols - 1, self.col + n())
            self.cursor_moves += 1
        elif final == 'D':
            self.col = max(0, self.col - n())
            self.cursor_moves += 1
        elif final == 'G' or final == '`':
            self.col = min(self.cols - 1, n() - 1)
            self.cursor_moves += 1
        elif final == 'd':
            self.row = min(self.rows - 1, n() - 1)
            self.cursor_moves += 1
        elif final == 'J':
            mode = nums[0] if nums and nums[0] is not None else 0
            blank = (' ', self._erase_attr())
            if mode == 0:
                self.cells[self.row][self.col:] = [blank] * (self.cols - self.col)
                for r in range(self.row + 1, self.rows):
                    self.cells[r] = [blank] * self.cols
            elif mode == 1:
                for r in range(self.row):
                    self.cells[r] = [blank] * self.cols
                self.cells[self.row][:self.col + 1] = [blank] * (self.col + 1)
            else:
                for r in range(self.rows):
                    self.cells[r] = [blank] * self.cols
        elif final == 'K':
            mode = nums[0] if nums and nums[0] is not None else 0
            blank = (' ', self._erase_attr())
            line = self.cells[self.row]
            if mode == 0:
                line[self.col:] = [blank] * (self.cols - self.col)
            elif mode == 1:
                line[:self.col + 1] = [blank] * (self.col + 1)
            else:
                self.cells[self.row] = [blank] * self.cols
        elif final == 'X':
            k = min(n(), self.cols - self.col)
            self.cells[self.row][self.col:self.col + k] = [(' ', self._erase_attr())] * k
        elif final == '@':
            line = self.cells[self.row]
            k = n()
            line[self.col:self.col] = [(' ', self._erase_attr())] * k
            del line[self.cols:]
        elif final == 'P':
            line = self.cells[self.row]
            k = min(n(), self.cols - self.col)
            del line[self.col:self.col + k]
            line.extend([(' ', self._erase_attr())] * k)
        elif final == 'L':
            if self.top <= self.row <= self.bottom:
                self._scroll_down(self.row, self.bottom, n())
        elif final == 'M':
            if self.top <= self.row <= self.bottom:
                self._scroll_up(self.row, self.bottom, n())
        elif final == 'S':
            self._scroll_up(self.top, self.bottom, n())
        elif final == 'T':
            self._scroll_down(self.top, self.bottom, n())
        elif final == 'b':
            if self.col > 0 or self.row > 0:
                prev = self.cells[self.row][self.col - 1][0] if self.col > 0 else ' '
                for _ in range(n()):
                    self._put(prev)
        elif final == 'r' and not private:
            self.top = n(0) - 1
            self.bottom = (nums[1] if len(nums) > 1 and nums[1] else self.rows) - 1
            self.row = self.col = 0
        elif final == 's':
            self.saved = (self.row, self.col)
        elif final == 'u':
            self.row, self.col = self.saved
        elif final == 'm' and not private:
            self._sgr(nums or [0])
            self.attribute_changes += 1
        elif final in 'hl' and private:
            on = final == 'h'
            for v in nums:
                if v == 1:
                    self.app_cursor = on
                elif v in (47, 1047, 1049):
                    if on and self.cells is not self.alt:
                        if v == 1049:
                            self.saved = (self.row, self.col)
                        self.alt = self._blank()
                        self.cells = self.alt
                    elif not on and self.cells is self.alt:
                        self.cells = self.main
                        if v == 1049:
                            self.row, self.col = self.saved

    def _sgr(self, nums):
        i = 0
        while i < len(nums):
            v = nums[i] if nums[i] is not None else 0
            if v == 0:
                self.fg = self.bg = None
                self.flags = set()
            elif v in (1, 2, 3, 4, 5, 7, 8):
                self.flags.add(v)
            elif v in (22, 23, 24, 25, 27, 28):
                self.flags.discard(v - 20)
                if v == 22:
                    self.flags.discard(2)
            elif 30 <= v <= 37:
                self.fg = v - 30
            elif 90 <= v <= 97:
                self.fg = v - 90 + 8
            elif v == 39:
                self.fg = None
            elif 40 <= v <= 47:
                self.bg = v - 40
            elif 100 <= v <= 107:
                self.bg = v - 100 + 8
            elif v == 49:
                self.bg = None
            elif v in (38, 48) and i + 1 < len(nums):
                if nums[i + 1] == 5 and i + 2 < len(nums):
                    if v == 38:
                        self.fg = nums[i + 2]
                    else:
                        self.bg = nums[i + 2]
                    i += 2
                elif nums[i + 1] == 2 and i + 4 < len(nums):
                    rgb = tuple(nums[i + 2:i + 5])
                    if v == 38:
                        self.fg = rgb
                    else:
                        self.bg = rgb
                    i += 4
            i += 1


def sgr_for(attr):
    """A short SGR sequence that sets attr from scratch."""
    fg, bg, flags = attr
    parts = ['0'] + [str(f) for f in sorted(flags)]
    for value, base in ((fg, 30), (bg, 40)):
        if value is None:
            continue
        if isinstance(value, tuple):
            parts.append('%d;2;%d;%d;%d' % ((base + 8,) + value))
        elif value < 8:
            parts.append(str(base + value))
        elif value < 16:
            parts.append(str(base + 60 + value - 8))
        else:
            parts.append('%d;5;%d' % (base + 8, value))
    return '\x1b[' + ';'.join(parts) + 'm'


def changes(before, after):
    """Runs of changed cells: (row, first column, cells)."""
    runs = []
    for r, (old, new) in enumerate(zip(before, after)):
        c = 0
        while c < len(new):
            if old[c] != new[c]:
                start = c
                while c < len(new) and old[c] != new[c]:
                    c += 1
                runs.append((r, start, new[start:c]))
            else:
                c += 1
    return runs


def floor_bytes(runs, cursor_before, cursor_after):
    """The least a program could send for these changes: every changed
    glyph in UTF-8, one cursor move and one attribute change per run where
    the run does not simply continue the previous one, and one final move
    of the cursor when it ends elsewhere."""
    total = 0
    row, col = cursor_before
    attr = None
    for r, c, cells in runs:
        if (r, c) != (row, col):
            total += len('\x1b[%d;%dH' % (r + 1, c + 1))
        for ch, a in cells:
            if a != attr:
                total += len(sgr_for(a))
                attr = a
            total += len(ch.encode('utf-8'))
        row, col = r, c + len(cells)
    if cursor_after != (row, col):
        total += len('\x1b[%d;%dH' % (cursor_after[0] + 1, cursor_after[1] + 1))
    return total
