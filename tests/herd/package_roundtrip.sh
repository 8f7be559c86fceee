#!/bin/sh
# The data package read back by an independent reader: a small herd's data
# files imported, named and exported with harvane-cli, then read with
# Python's csv and json modules only.
#   package_roundtrip.sh FIXTURE CLI READER PYTHON OUTDIR
set -eu
fixture=$1 cli=$2 reader=$3 python=$4 out=$5
rm -rf "$out"
mkdir -p "$out"
"$fixture" "$out"
store="sqlite:$out/herd.sqlite"
"$cli" herd time-zone Europe/Berlin --store "$store" >/dev/null
"$cli" herd import "$out/files" --store "$store"
"$cli" herd animal "Implant 7 / Logger 12" --rename "Berta, the first" --store "$store"
"$cli" herd animal "Berta, the first" --ear-tag 'DE "0123"' --store "$store"
"$cli" herd export -o "$out/package" --store "$store"
# Exported again over the first: the earlier package is replaced whole.
"$cli" herd export -o "$out/package" --store "$store"
exec "$python" "$reader" "$out/package" "$out/expected.json"
