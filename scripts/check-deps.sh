#!/usr/bin/env bash
# Checks that the folders depend one way, lowest first:
#   platform <- core <- masterdata <- sales <- reports <- telephony <- shell <- app
# with editions/ beside core (an edition may use platform, core and the engines in editions/). Every
# #include "..." of our own must name a header of its own folder (bare name) or of a folder allowed to it
# ("folder/Header.h"). Prints each offending include and fails when there is one.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

level() {
  case "$1" in
    platform) echo 0 ;; core) echo 1 ;; editions) echo 1 ;; masterdata) echo 2 ;; sales) echo 3 ;;
    reports) echo 4 ;; telephony) echo 5 ;; shell) echo 6 ;; app) echo 7 ;; *) echo -1 ;;
  esac
}

bad=0
while IFS= read -r file; do
  dir="$(dirname "$file")"
  folder="${file%%/*}"
  mine="$(level "$folder")"
  while IFS=: read -r line target; do
    [ -n "$target" ] || continue
    if [[ "$target" != */* ]]; then
      # A bare name is a header of the file's own folder (or a form header that uic generates).
      if [ ! -f "$dir/$target" ] && [[ "$target" != ui_* ]]; then
        echo "$file:$line: #include \"$target\" is not in $dir/ (name its folder)"; bad=1
      fi
      continue
    fi
    other="${target%%/*}"
    theirs="$(level "$other")"
    [ "$theirs" -ge 0 ] || continue   # not one of our folders
    allowed=1
    if [ "$other" = editions ]; then
      # Only the editions themselves and the programs reach into editions/.
      [ "$folder" = editions ] || [ "$folder" = app ] || allowed=0
    elif [ "$folder" = editions ]; then
      [ "$theirs" -le 1 ] || allowed=0
    elif [ "$theirs" -gt "$mine" ]; then
      allowed=0
    fi
    if [ "$allowed" -eq 0 ]; then
      echo "$file:$line: #include \"$target\": $folder/ may not depend on $other/"; bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(git ls-files -co --exclude-standard -- platform core masterdata sales reports telephony shell editions app \
           | grep -E '\.(h|hpp|cpp|cc)$')

if [ "$bad" -ne 0 ]; then
  echo "check-deps: includes against the folder order (platform <- core <- masterdata <- sales <- reports <- telephony <- shell <- app)" >&2
  exit 1
fi
echo "check-deps: every include follows the folder order"
