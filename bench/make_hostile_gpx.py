#!/usr/bin/env python3
"""Writes one hostile GPX file to standard output, streamed (its own memory
stays flat however large the file): the shapes that made a GPX reader's
memory grow with the file, at any size.

  deep N        N nested elements, never closed
  attribute N   one waypoint with an attribute of N bytes
  text N        a waypoint name of N bytes
  passed N      N bytes of text inside an element the reader passes over
  comment N     a comment of N bytes
  blanks N      N bytes of whitespace between two waypoints
  attributes N  one tag of N bytes of empty attributes
  names N       N rounds of 255 nested elements, each with a 2,000-byte name
  mixed N       255 long names open around one tag of N bytes of attributes

Usage: make_hostile_gpx.py KIND N
  make_hostile_gpx.py deep 3 -> '<?xml ...?><gpx ...>' then '<a><a><a>'
"""
import sys

HEAD = '<?xml version="1.0"?>\n<gpx version="1.1" xmlns="http://www.topografix.com/GPX/1/1">\n'
TAIL = '<wpt lat="47.1" lon="8.5"><name>END</name></wpt>\n</gpx>\n'
BLOCK = 65536
LONG_NAME = 2000


def repeat(out, text, size):
    """Writes `text` over and over, `size` bytes in all."""
    block = (text * (BLOCK // len(text) + 1))[:BLOCK]
    for _ in range(size // BLOCK):
        out.write(block)
    out.write(block[:size % BLOCK])


def empty_attributes(out, size):
    written = index = 0
    while written < size:
        attribute = ' a%d=""' % index
        out.write(attribute)
        written += len(attribute)
        index += 1


def long_names(prefix, count=255):
    return ['%s%d%s' % (prefix, i, 'n' * LONG_NAME) for i in range(count)]


def main():
    kind, size = sys.argv[1], int(sys.argv[2])
    out = sys.stdout
    out.write(HEAD)
    if kind == 'deep':
        repeat(out, '<a>', 3 * size)
        return
    # What comes before and after N bytes of one character.
    wrapped = {
        'attribute': ('<wpt lat="47.1" lon="8.5" x="', 'x', '"/>\n'),
        'text': ('<wpt lat="47.1" lon="8.5"><name>', 'x', '</name></wpt>\n'),
        'passed': ('<wpt lat="47.1" lon="8.5"><extensions><x>', 'x', '</x></extensions></wpt>\n'),
        'comment': ('<!--', 'x', '-->\n'),
    }
    if kind in wrapped:
        before, fill, after = wrapped[kind]
        out.write(before)
        repeat(out, fill, size)
        out.write(after)
    elif kind == 'blanks':
        repeat(out, ' ', size)
    elif kind == 'attributes':
        out.write('<wpt lat="47.1" lon="8.5"')
        empty_attributes(out, size)
        out.write('/>\n')
    elif kind == 'names':
        names = long_names('e')
        for _ in range(size):
            out.write(''.join('<%s>' % n for n in names))
            out.write(''.join('</%s>' % n for n in reversed(names)))
    elif kind == 'mixed':
        names = long_names('e', 250)
        out.write(''.join('<%s>' % n for n in names))
        out.write('<wpt lat="47.1" lon="8.5"')
        empty_attributes(out, size)
        out.write('/>')
        out.write(''.join('</%s>' % n for n in reversed(names)))
    else:
        sys.exit('make_hostile_gpx.py: unknown kind ' + kind)
    out.write(TAIL)


if __name__ == '__main__':
    try:
        main()
    except BrokenPipeError:
        # The reader stopped at a limit: the rest is not wanted.
        sys.stderr.close()
