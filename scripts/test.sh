#!/usr/bin/env bash
# Installs what is needed, builds everything (the benchmarks included) and runs every test. The network edition's tests run against a
# throw-away PostgreSQL 15 cluster (pg_virtualenv) reached through psqlODBC, registered under the driver name
# "SQL Server" in a private odbcinst.ini.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
bash "$top/scripts/install-deps.sh"
bash "$top/scripts/check-deps.sh"
# The benchmarks are built too (not run), so that a change that breaks them shows here.
bash "$top/scripts/build.sh" -DDORVEX_BENCH=ON
build="${DORVEX_BUILD_DIR:-$top/build}"

odbc="$(mktemp -d)"
trap 'rm -rf "$odbc"' EXIT
driver="$(dpkg -L odbc-postgresql | grep '/psqlodbcw\.so$' | head -n 1)"
cat > "$odbc/odbcinst.ini" <<INI
[SQL Server]
Description=PostgreSQL through psqlODBC, under the driver name the network edition uses
Driver=$driver
INI
: > "$odbc/odbc.ini"
export ODBCSYSINI="$odbc" ODBCINI="$odbc/odbc.ini" DORVEX_REQUIRE_PG=1 QT_QPA_PLATFORM=offscreen
cd "$build"
# A cluster of its own in a temporary folder on a free port, so that test runs side by side do not meet.
port=0
for _ in $(seq 1 50); do
  candidate=$((20000 + RANDOM % 20000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
pg_virtualenv -t -o "port=$port" -v 15 -- ctest --output-on-failure -j "$(nproc)" "$@"
