# Python 3.12 lets a replacement field reuse the quote
names = ["a", "b"]
line = f"{", ".join(names)} items"
other = f'{names['x']} and {'nested'}'
deep = f"{f"{names[0]}"!r:>{width}}"
literal = f"{{not a field}} {value:%Y-%m-%d} {x = }"
plain = "{", "}"
raw = rf"\d{count}" + r"{"
text = f"""
total {sum(v for v in "abc")} done
"""
after = 1  # still code
