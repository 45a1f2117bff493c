#!/usr/bin/env bash
# Brings the program's texts into its translations (translations/*.ts):
# lupdate (qt6-l10n-tools) reads the texts marked with QT_TRANSLATE_NOOP or
# translate() in the program's sources (programstate/QMGen2Texts.h, the file
# layer's FILE_FAILURE_TEXTS, the toolkit's LED and chart) and every string
# of the panels (resources/*.uir) that is not marked notr="true"; it adds new
# texts unfinished, marks changed ones unfinished, and drops those that are
# gone. Then it says per language how many are left to translate. Translate
# them in Qt Linguist (linguist translations/quillmere-gen2_de.ts) or in an
# editor: fill the <translation> and remove its type="unfinished".
#
# Usage: scripts/translations.sh                 update every .ts
#        scripts/translations.sh --extract OUT   only the texts, untranslated, into OUT
#                                                (what translation_tests checks against)
# LUPDATE names the lupdate to use (default: on PATH, else Qt's /usr/lib/qt6/bin).
set -euo pipefail
cd "$(dirname "$0")/.."

lupdate=${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)}
[ -x "$lupdate" ] || { echo "translations: no lupdate (apt-get install qt6-l10n-tools)" >&2; exit 2; }

# lupdate knows a Qt Designer file by its extension: the panels as .ui copies.
panels=$(mktemp -d)
trap 'rm -rf "$panels"' EXIT
for panel in resources/*.uir; do
  cp "$panel" "$panels/$(basename "$panel" .uir).ui"
done
mapfile -t sources < <(find programstate platform console calibration comm testinfo genutil records \
  \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort)

# No line numbers in the .ts: texts added elsewhere in a file do not change it.
options=(-silent -locations none -no-obsolete -source-language en)
case ${1:-} in
  --extract)
    out=${2:?usage: $0 --extract OUT.ts}
    rm -f "$out"
    "$lupdate" "${options[@]}" -target-language de "${sources[@]}" "$panels"/*.ui -ts "$out"
    ;;
  "")
    for ts in translations/quillmere-gen2_*.ts; do
      language=$(basename "$ts" .ts)
      language=${language#quillmere-gen2_}
      "$lupdate" "${options[@]}" -target-language "$language" "${sources[@]}" "$panels"/*.ui -ts "$ts"
      left=$(grep -c 'type="unfinished"' "$ts" || true)
      echo "translations: $ts: $left text(s) to translate"
    done
    ;;
  *) sed -n '2,16s/^# \{0,1\}//p' "$0"; exit 2 ;;
esac
