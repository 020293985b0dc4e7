#!/usr/bin/env python3
"""Module docstring."""
import os, sys
from typing import List

@decorator(arg=1)
class Thing(Base):
    '''Class doc'''
    def run(self, items: List[str]) -> int:
        total = 0x1F + 1_000 + 3.5j
        s = f"{total!r:>10} {self.name}" + r'raw\d' + b'bytes'
        return len([i for i in items if i])  # count

if __name__ == "__main__":
    print(Thing().run(sys.argv), end='')
