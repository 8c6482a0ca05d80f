#!/usr/bin/env python3
"""The answers a registry search should give, worked out independently from `hivexregedit --export`
output, for bench/run_hive.sh to compare with `corvid-seek reg --json`.

    hive_answers.py MODE TEXT [--whole] [--case] < export.reg
    hive_answers.py corvid MODE < corvid.jsonl

MODE is key, value or data; TEXT as the command takes it. Prints one sorted line per hit: the key
path for key-name and data hits (a data search lists each key once, with all its data),
"key<TAB>value name" for value-name hits. The second form prints the same
lines from the command's JSON records, so the two can be compared with diff.

The rules are the command's, written again from its help: a key-name text is looked for in the key's
path below its hive; letter case is ignored unless --case; --whole compares whole names (the key's own
name for keys); data: strings (each string of a REG_MULTI_SZ; REG_EXPAND_SZ as stored), numbers in
decimal, 0x-hex or 0x-hex at the value's width,
other data as hex bytes.
"""

import json
import re
import sys

REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ, REG_QWORD = 1, 2, 3, 4, 7, 11


def unescape(quoted):
    return re.sub(r'\\(.)', lambda m: m.group(1), quoted)


def export_lines(stream):
    """The export's lines as text. hivexregedit prints a name whose letters all lie below U+0100 in
    Latin-1 and any other line in UTF-8 (Perl's output without an encoding layer), so each line is
    read as UTF-8 when it is that, else as Latin-1."""
    for raw in stream:
        try:
            yield raw.decode('utf-8')
        except UnicodeDecodeError:
            yield raw.decode('latin-1')


def read_export(stream):
    """Yields (key path, [(value name, type, bytes)]) from regedit-format text."""
    key, values, pending = None, [], ''
    for text in export_lines(stream):
        line = text.rstrip('\n').rstrip('\r')
        if pending:
            line = pending + line.lstrip()
            pending = ''
        if line.endswith('\\') and not line.startswith('['):
            pending = line[:-1]
            continue
        if line.startswith('[') and line.endswith(']'):
            if key is not None:
                yield key, values
            key, values = line[1:-1].strip('\\'), []
            continue
        if not line or key is None or line.startswith('Windows Registry Editor'):
            continue
        m = re.match(r'^(@|"((?:[^"\\]|\\.)*)")=(.*)$', line)
        if not m:
            raise SystemExit(f'hive_answers: cannot read the line {line!r}')
        name = '' if m.group(1) == '@' else unescape(m.group(2))
        values.append((name,) + read_data(m.group(3)))
    if key is not None:
        yield key, values


def read_data(text):
    if text.startswith('"') and text.endswith('"'):
        return REG_SZ, (unescape(text[1:-1]) + '\0').encode('utf-16-le')
    if text.startswith('dword:'):
        return REG_DWORD, int(text[6:], 16).to_bytes(4, 'little')
    m = re.match(r'^hex(?:\(([0-9a-fA-F]+)\))?:(.*)$', text)
    if not m:
        raise SystemExit(f'hive_answers: cannot read the data {text!r}')
    kind = int(m.group(1), 16) if m.group(1) else REG_BINARY
    data = bytes(int(b, 16) for b in m.group(2).split(',') if b.strip())
    return kind, data


def utf16_strings(data):
    if len(data) % 2:
        data = data[:-1]
    return data.decode('utf-16-le', errors='replace').split('\0')


class Text:
    def __init__(self, text, whole, case):
        self.whole, self.case = whole, case
        self.text = text if case else text.lower()

    def matches(self, s):
        if not self.case:
            s = s.lower()
        return s == self.text if self.whole else self.text in s


def data_matches(kind, data, text, whole, case):
    if not text:
        return False
    if kind in (REG_SZ, REG_EXPAND_SZ):
        return Text(text, whole, case).matches(utf16_strings(data)[0])
    if kind == REG_MULTI_SZ:
        strings = [s for s in utf16_strings(data) if s]
        return any(Text(text, whole, case).matches(s) for s in strings)
    if kind in (REG_DWORD, REG_QWORD):
        # A number is text in three forms: decimal, 0x-hex, 0x-hex padded to the value's width.
        number = int.from_bytes(data, 'little')
        t = text.strip().lower()
        if whole:
            try:
                return number == (int(t, 16) if t.startswith('0x') else int(t, 10))
            except ValueError:
                return False
        width = 16 if kind == REG_QWORD else 8
        forms = (str(number), f'0x{number:x}', f'0x{number:0{width}x}')
        return any(text.lower() in form for form in forms)
    hexed = re.sub(r'[\s,]', '', text).lower()
    if not re.fullmatch(r'(?:[0-9a-f]{2})+', hexed):
        return False
    if whole:
        return data.hex() == hexed
    # Whole bytes only: a match must start on a byte's first digit.
    found = data.hex().find(hexed)
    while found >= 0 and found % 2:
        found = data.hex().find(hexed, found + 1)
    return found >= 0


def answers_from_export(mode, text, whole, case):
    lines = set()
    for key, values in read_export(sys.stdin.buffer):
        below_hive = key.split('\\', 1)[1] if '\\' in key else ''
        if mode == 'key':
            name = below_hive.rsplit('\\', 1)[-1] if whole else below_hive
            if below_hive and text and Text(text, whole, case).matches(name):
                lines.add(key)
        elif mode == 'value':
            for name, _, _ in values:
                if name and text and Text(text, whole, case).matches(name):
                    lines.add(f'{key}\t{name}')
        else:
            if any(data_matches(kind, data, text, whole, case) for _, kind, data in values):
                lines.add(key)
    return lines


def answers_from_corvid(mode):
    lines = set()
    for line in sys.stdin:
        record = json.loads(line)
        key = record['key']
        lines.add(f"{key}\t{record['value']}" if mode == 'value' else key)
    return lines


def main(argv):
    if len(argv) >= 3 and argv[1] == 'corvid':
        lines = answers_from_corvid(argv[2])
    elif len(argv) >= 3:
        lines = answers_from_export(argv[1], argv[2], '--whole' in argv, '--case' in argv)
    else:
        raise SystemExit(__doc__)
    for line in sorted(lines):
        print(line)


if __name__ == '__main__':
    main(sys.argv)
