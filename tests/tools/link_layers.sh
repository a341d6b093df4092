#!/bin/sh
# Checks that calls point down the layers: no layer library refers to a symbol that
# only a higher layer (or another library of its own layer) defines, so that calling a
# handler by name from below fails here even though every handler is declared in the
# ground floor. Arguments: LAYER:ARCHIVE for every library, e.g. 0:librt_core.a.
set -eu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

i=0
for arg in "$@"; do
  i=$((i + 1))
  echo "$i ${arg%%:*} ${arg#*:}" >>"$work/libs"
  nm -P -g --defined-only "${arg#*:}" 2>/dev/null | awk 'NF >= 2 && $2 != "U" {print $1}' | sort -u >"$work/def$i"
  nm -P -g --undefined-only "${arg#*:}" 2>/dev/null | awk 'NF >= 2 {print $1}' | sort -u >"$work/undef$i"
done

bad=0
while read -r a layer_a lib_a; do
  # What this library may use: its own symbols and those of every lower layer.
  : >"$work/allowed"
  while read -r b layer_b lib_b; do
    if [ "$b" = "$a" ] || [ "$layer_b" -lt "$layer_a" ]; then cat "$work/def$b" >>"$work/allowed"; fi
  done <"$work/libs"
  sort -u -o "$work/allowed" "$work/allowed"
  comm -23 "$work/undef$a" "$work/allowed" >"$work/missing"
  while read -r b layer_b lib_b; do
    [ "$b" = "$a" ] || [ "$layer_b" -lt "$layer_a" ] && continue
    for sym in $(comm -12 "$work/missing" "$work/def$b"); do
      echo "$(basename "$lib_a") (layer $layer_a) uses $sym from $(basename "$lib_b") (layer $layer_b)"
      bad=$((bad + 1))
    done
  done <"$work/libs"
done <"$work/libs"
[ "$bad" -eq 0 ] || { echo "link_layers: $bad use(s) against the layers"; exit 1; }
