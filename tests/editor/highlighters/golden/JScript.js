#!/usr/bin/env node
// JavaScript sample
/* block comment
   over two lines */
"use strict";

class Counter extends Base {
  #count = 0;
  constructor(start) { super(); this.#count = start ?? 0; }
}

function parse(text, total) {
  var half = total / 2, ratio = (total + 1) / half;
  var pattern = /^[a-z/]+\/(\d+)$/gi;
  var after = text.split(/,\s*/);
  if (/^#/.test(text)) return null;
  var counts = [1, 2][0] / 3;
  var hex = 0xFF, big = 10n, sep = 1_000, f = 1.5e-3;
  var message = `Total: ${total} of ${items.map(x => `<${x}>`).join("")}
second line ${ { a: 1 }.a } end`;
  var joined = "first \
second";
  window.onload = function () { alert('loaded'); };
  element.onclick = null;
  return Math.max(half, ratio) / 2 / 1;
}

var regexOnNextLine =
  /next line/;
