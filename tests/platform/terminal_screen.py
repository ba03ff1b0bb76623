"""Plays a terminal byte stream on an emulated 80x25 terminal.

Usage: terminal_screen.py STREAM_FILE
Prints the 25 rows as hex of their code page 437 bytes, one a line, then
the 1-based cursor row and column: "23 1".
"""
import sys

import pyte


def main():
    screen = pyte.Screen(80, 25)
    stream = pyte.ByteStream(screen)
    with open(sys.argv[1], "rb") as f:
        stream.feed(f.read())
    for line in screen.display:
        print(line.encode("cp437").hex())
    print(screen.cursor.y + 1, screen.cursor.x + 1)


if __name__ == "__main__":
    main()
