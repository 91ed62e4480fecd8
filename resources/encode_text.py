#!/usr/bin/env python3
"""Turns a text kept readable in the repository (UTF-8, one line per line) into the bytes the
program stores: Windows-1251, lines separated by CR LF, no break after the last line.

    encode_text.py INPUT OUTPUT

Fails, writing nothing, when a character has no Windows-1251 code."""
import os
import sys


def encode(text):
    if text.startswith("\ufeff"):
        text = text[1:]
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the file's own final break is not part of the text
    for number, line in enumerate(lines, 1):
        for column, char in enumerate(line, 1):
            try:
                char.encode("cp1251")
            except UnicodeEncodeError:
                raise ValueError(f"line {number}, column {column}: U+{ord(char):04X} has no Windows-1251 code")
    return "\r\n".join(lines).encode("cp1251")


def main(source, target):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    try:
        data = encode(text)
    except ValueError as error:
        print(f"{source}: {error}", file=sys.stderr)
        return 1
    partial = target + ".part"
    with open(partial, "wb") as f:
        f.write(data)
    os.replace(partial, target)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
