'use strict';
// line comment
const re = /ab+c\/d/gi, n = 0xFF + 1.5e-3;
let tpl = `sum: ${a + b} and ${`nested ${c}`}`;
/* block
   comment */
function f(x) { return x / 2 / 3; }
class A extends B { #priv = 1; get v() { return this.#priv; } }
export default async () => await fetch("u", { method: 'GET' });
