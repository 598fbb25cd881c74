#!/usr/bin/env bash
# Writes the delivered standard-edition database file (an encrypted SQLCipher file built from sql/sqlite.sql)
# when it is absent. Usage: make-database.sh <program folder>. The password is the standard edition's
# setting DatabasePassword in <program folder>/Dorvex.ini, or its default.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:?program folder}"
file="$dir/Dorvex.mdb"
if [ -e "$file" ]; then exit 0; fi
pw=""
if [ -f "$dir/Dorvex.ini" ]; then
  pw="$(sed -n 's/^DatabasePassword=//p' "$dir/Dorvex.ini" | head -n 1)"
fi
[ -n "$pw" ] || pw="mulvad"
tmp="$file.tmp.$$"
rm -f "$tmp"
# The password goes through standard input, never on a command line.
{ printf "PRAGMA key='%s';\nPRAGMA cipher_page_size=4096;\n" "${pw//\'/\'\'}"; cat "$top/sql/sqlite.sql"; } | sqlcipher -bail "$tmp" >/dev/null
chmod 600 "$tmp"
mv "$tmp" "$file"
echo "Created $file"
