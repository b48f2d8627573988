#!/usr/bin/env python3
"""hash_vectors.py - the expected values of PasswordHashTest's iterated hashes, computed with
hashlib, independently of the code under test.

Usage: python3 tests/protection/hash_vectors.py
"""
import hashlib
import struct


def iterated(name, salt, data, spin):
    h = hashlib.new(name, salt + data).digest()
    for r in range(spin):
        h = hashlib.new(name, h + struct.pack("<I", r)).digest()
    return h.hex()


SALT = bytes(range(16))
KEY_TEXT = "7EEDCE64".encode("utf-16-le")  # the key text of "Example"
for name in ("md5", "sha1", "sha256", "sha384", "sha512"):
    print(name, "spin 1000:", iterated(name, SALT, KEY_TEXT, 1000))
print("sha512 spin 0:", iterated("sha512", SALT, KEY_TEXT, 0))
