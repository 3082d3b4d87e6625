#!/usr/bin/env bash
# Lists, per language, the window texts that have no finished translation: texts of the current
# sources missing from resources/translations/*.ts (as lupdate would add them) and entries marked
# unfinished or left empty. The committed .ts files are not touched. Exit 1 when anything is left.
#   scripts/check-translations.sh [BUILD_DIR]   (a configured build; default build)
# To bring the .ts files up to date for translating: cmake --build build --target update_translations
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
project="$build/src/ui/.lupdate/cutivo_ui_project.json"
lupdate=${LUPDATE:-$(command -v lupdate6 || echo /usr/lib/qt6/bin/lupdate)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The project file (sources and include paths) is written by CMake when the lupdate target runs.
cmake -DIN_FILE="$build/src/ui/.lupdate/cutivo_ui_project.cmake" -DOUT_FILE="$project" \
  -P "$(ls /usr/lib/*/cmake/Qt6LinguistTools/GenerateLUpdateProject.cmake | head -1)"
copies=()
for ts in "$root"/resources/translations/cutivo_*.ts; do
  cp "$ts" "$work/"
  copies+=("$work/$(basename "$ts")")
done
"$lupdate" -project "$project" -ts "${copies[@]}" -no-obsolete -locations none -silent 2>&1 |
  grep -v "TS files from command line will override" >&2 || true

python3 - "${copies[@]}" <<'PY'
import sys
import xml.etree.ElementTree as ET

left = 0
for path in sys.argv[1:]:
    root = ET.parse(path).getroot()
    language = root.get("language", path)
    missing = []
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            forms = [f.text for f in translation.iter("numerusform")] or [translation.text]
            unfinished = translation.get("type") in ("unfinished", "vanished", "obsolete")
            if unfinished or not all(f and f.strip() for f in forms):
                missing.append(f"{name}: {message.findtext('source')!r}")
    print(f"{language}: {len(missing)} text(s) without a finished translation")
    for line in missing:
        print(f"  {line}")
    left += len(missing)
sys.exit(1 if left else 0)
PY
