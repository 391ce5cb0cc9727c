#!/bin/sh
# Writes every line of an APRS packet file as one seed input of the fuzz corpus.
# Usage: seed_corpus.sh PACKETS.txt CORPUS_DIR
set -eu
packets=$1
corpus=$2
mkdir -p "$corpus"
n=0
while IFS= read -r line || [ -n "$line" ]; do
    n=$((n + 1))
    printf '%s' "$line" > "$corpus/seed_$n"
done < "$packets"
echo "$n seeds in $corpus"
