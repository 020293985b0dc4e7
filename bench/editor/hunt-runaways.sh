#!/usr/bin/env bash
# Fetches Debian packages without installing them (apt-get download, then
# dpkg -x into a temporary folder) and runs build/bin/bench-runaways over
# every file in them, which reports the lines after which a highlighter
# colours the rest of the file as a string or a comment. Needs the network;
# never part of the test run. What it finds is kept as small golden cases in
# tests/editor/highlighters/golden, never as the foreign files themselves.
#
# Usage: bench/editor/hunt-runaways.sh [package...]
set -euo pipefail
cd "$(dirname "$0")/../.."
hunter="$PWD/build/bin/bench-runaways"
[[ -x "$hunter" ]] || { echo "build bench-runaways first (scripts/build.sh)" >&2; exit 1; }
if [[ $# -eq 0 ]]; then
  # One or more packages per language the highlighters know.
  set -- perl-modules-5.36 libpython3.11-stdlib libruby3.1 fpc-source-3.2.2 docbook-xml xml-core \
    libjs-jquery libjs-bootstrap4 php-symfony-console php-guzzlehttp-psr7 linux-libc-dev libc6-dev \
    libjs-jquery-ui nasm
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download "$@" >/dev/null)
for deb in "$work"/*.deb; do
  dpkg -x "$deb" "$work/root"
done
find "$work/root" -type f -size -8M -print0 | xargs -0 -n 500 "$hunter" | sed "s|$work/root||" \
  | awk '/^FIGURE runaway_files/ {r += $3; next} /^FIGURE hunted_files/ {h += $3; next} {print}
         END {print "FIGURE runaway_files " r; print "FIGURE hunted_files " h}'
