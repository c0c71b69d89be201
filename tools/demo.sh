#!/usr/bin/env bash
# The main job of ./dev demo, run after the build and the demo database exist.
set -euo pipefail
BUILD=$1
DB=$2
shift 2
ROOT=$(cd "$(dirname "$0")/.." && pwd)

if [ -x "$BUILD/bin/veldoria-host" ]; then
  "$BUILD/bin/veldoria-host" --check --db "$DB"
fi
if [ -x "$BUILD/bin/korva-notas" ] && [ -z "${DISPLAY:-}" ]; then
  mkdir -p "$ROOT/out"
  args=(--db "$DB" --inicial 01/01/2026 --final 31/12/2026)
  "$BUILD/bin/korva-notas" "${args[@]}" --tipo itens --vencimentos --patrimonio --saida "$ROOT/out/notas-itens.pdf"
  for g in data fornecedor nota; do
    "$BUILD/bin/korva-notas" "${args[@]}" --tipo notas --agrupamento $g --saida "$ROOT/out/notas-$g.pdf"
  done
  echo "Reports written to $ROOT/out/: notas-itens.pdf notas-data.pdf notas-fornecedor.pdf notas-nota.pdf"
elif [ -x "$BUILD/bin/veldoria-host" ] && [ -n "${DISPLAY:-}" ]; then
  exec "$BUILD/bin/veldoria-host" --db "$DB"
else
  echo "Built what exists so far in $BUILD; the report itself is not built yet."
  ls "$BUILD/bin"
fi
