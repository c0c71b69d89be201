#!/usr/bin/env bash
# The main job of ./dev demo, run after the build and the demo database exist.
# With a display: the host program on the demo database, where the report
# dialog opens from its menu. Without one: the report of the demo year as
# PDFs under out/ (the itemised report with instalments and asset records,
# and the invoices grouped by entry date, supplier and invoice number), and
# the itemised and by-date reports as spreadsheets.
# Extra arguments go to veldoria-host.
set -euo pipefail
BUILD=$1
DB=$2
shift 2
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/out
HOST=$BUILD/bin/veldoria-host
NOTAS=$BUILD/bin/korva-notas

if [ -n "${DISPLAY:-}" ] && [ -x "$HOST" ]; then
  exec "$HOST" --db "$DB" "$@"
fi

if [ ! -x "$NOTAS" ]; then
  echo "korva-notas is missing from $BUILD/bin: the build did not produce it" >&2
  exit 1
fi
# Load, hand-over and release of the module library, as the host does them.
if [ -x "$HOST" ]; then
  "$HOST" --check --db "$DB"
fi

mkdir -p "$OUT"
year=(--db "$DB" --inicial 01/01/2026 --final 31/12/2026)
"$NOTAS" "${year[@]}" --tipo itens --vencimentos --patrimonio --saida "$OUT/notas-itens.pdf"
for g in data fornecedor nota; do
  "$NOTAS" "${year[@]}" --tipo notas --agrupamento "$g" --saida "$OUT/notas-$g.pdf"
done
# The rows of the itemised and the by-date report as spreadsheets.
"$NOTAS" "${year[@]}" --tipo itens --vencimentos --patrimonio --saida "$OUT/notas-itens.xlsx"
"$NOTAS" "${year[@]}" --tipo notas --agrupamento data --saida "$OUT/notas-data.xlsx"
# The itemised report again in the module's other two languages.
"$NOTAS" "${year[@]}" --tipo itens --vencimentos --patrimonio --idioma 2 --saida "$OUT/notas-itens-es.pdf"
"$NOTAS" "${year[@]}" --tipo itens --vencimentos --patrimonio --idioma 3 --saida "$OUT/notas-itens-en.pdf"
echo "Reports of the demo year 2026 written to $OUT/:"
echo "  notas-itens.pdf       invoices with their items, instalments and asset records"
echo "  notas-data.pdf        invoices with their tax breakdown, by entry date"
echo "  notas-fornecedor.pdf  the same, by supplier"
echo "  notas-nota.pdf        the same, by invoice number"
echo "  notas-itens-es.pdf    the itemised report in Spanish"
echo "  notas-itens-en.pdf    the itemised report in English"
echo "  notas-itens.xlsx      the itemised report's rows as a spreadsheet, with instalments and asset records"
echo "  notas-data.xlsx       the by-date report's rows as a spreadsheet"
