#!/bin/sh
# Runs one fuzz target, started from its seeds in fuzz/corpus/<name>, at the
# lowest priority so that it only takes idle time:
#   fuzz/run.sh <name> [seconds] [more libFuzzer options]
# Run it from the repository's folder after building the targets into
# build-fuzz (see README). Inputs found on the way are kept in
# build-fuzz/corpus/<name>, crashing inputs in build-fuzz/artifacts/<name>;
# neither goes into the repository unless made a small regression seed.
# A hang is reported after 60 s: a niced run on a busy machine can wait
# seconds for the processor.
set -eu
if [ $# -lt 1 ]; then
    echo "usage: $0 <name> [seconds] [libFuzzer options...]" >&2
    exit 2
fi
name=$1
seconds=${2:-600}
shift
[ $# -gt 0 ] && shift
# The longest input each target tries: long enough for the structures it
# reads (a few dozen lines of source, an INI file with several sections),
# short enough that an input costs little. libFuzzer would otherwise take
# the longest seed, or start at a few bytes and grow slowly.
case $name in
    highlighters|componentlexers) max_len=8192 ;;
    syneditsearch|snapshotdecode) max_len=1024 ;;
    *) max_len=4096 ;;
esac
binary=build-fuzz/bin/fuzz-$name
seeds=fuzz/corpus/$name
if [ ! -x "$binary" ] || [ ! -d "$seeds" ]; then
    echo "$0: no target or seeds named '$name' (build it first: ninja -C build-fuzz fuzz-$name)" >&2
    exit 2
fi
mkdir -p "build-fuzz/corpus/$name" "build-fuzz/artifacts/$name"
exec nice -n 19 "$binary" -max_len="$max_len" -timeout=60 -rss_limit_mb=2048 -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name/" "$@" "build-fuzz/corpus/$name" "$seeds"
