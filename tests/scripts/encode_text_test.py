#!/usr/bin/env python3
"""The stored-text conversion: run by CTest as native.scripts.encode_text."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources")
sys.path.insert(0, HERE)
import encode_text  # noqa: E402


class EncodeText(unittest.TestCase):
    def test_lines_become_cp1251_with_crlf_between_and_none_after(self):
        cases = [
            ("blanks at the ends of lines are kept", "a \n  \nb\n", b"a \r\n  \r\nb"),
            ("leading empty lines are kept", "\n\n\nx\n", b"\r\n\r\n\r\nx"),
            ("no final break in the file", "x\ny", b"x\r\ny"),
            ("a file kept with CR LF gives the same", "x\r\ny\r\n", b"x\r\ny"),
            ("a byte-order mark is not text", "\ufeffx\n", b"x"),
            ("Cyrillic letters", "Легенда: 1С\n", "Легенда: 1С".encode("cp1251")),
        ]
        for label, text, data in cases:
            with self.subTest(label):
                self.assertEqual(encode_text.encode(text), data)

    def test_a_character_without_a_windows_1251_code_fails_and_writes_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            source, target = os.path.join(folder, "in.txt"), os.path.join(folder, "out.bin")
            with open(source, "w", encoding="utf-8") as f:
                f.write("ok\nEuro € ok, but Ω is not\n")
            run = subprocess.run([sys.executable, os.path.join(HERE, "encode_text.py"), source, target],
                                 capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0)
            self.assertIn("line 2, column 16: U+03A9", run.stderr)
            self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    unittest.main()
