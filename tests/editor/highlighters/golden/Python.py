#!/usr/bin/env python3
# -*- coding: utf-8 -*-
"""Inventory tools.

A module docstring over several lines.
"""
from __future__ import annotations
import os


class Item(object):
    '''An item of the inventory.'''

    count = 0x1F + 0o17 + 0b101 + 017 + 1_000

    def __init__(self, name,
                 price=1.5e-3, ratio=.5, scale=2j):
        """Creates an item.

        The name is required.
        """
        self.name = name
        self.price = price
        self.pattern = r'\d+\.\d*'
        self.raw = rb"\x00" + b'bytes' + u"text"
        self.label = f"{name!r}: {price:.2f}"

    def describe(self): return """not a docstring"""

    async def fetch(self):
        """Fetches the item."""
        await self.load()
        text = '''a plain string
        over two lines'''
        return text


def total(items):
    value = sum(item.price for item in items if item is not None)
    message = "a string continued \
on the next line"
    if value > 10 and not isinstance(value, int):
        print(len(items), True, False, self, message)
    raise ValueError("bad") from None


class Empty: pass
"""Only a string, not a docstring."""
bad = 0x + 09 + 12abc
cost = $price ? 1 : 2
result = value if value != 0 else -1
