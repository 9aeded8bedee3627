#!/usr/bin/env bash
# Fails when a translation catalogue is behind the code: a text of the code it lacks (missing), a
# text it holds without a finished translation (unfinished), or a text the code no longer has
# (obsolete). lupdate reads the sources into a copy of each catalogue, as `ninja update_translations`
# does into the catalogue itself, and the copy is compared with the catalogue; the catalogues are
# left as they are. Prints every gap and how many there are.
#   scripts/check-translations.sh LUPDATE SOURCES_LIST TS_FILE... [-- LUPDATE_OPTION...]
# SOURCES_LIST is a file lupdate reads with "@": one source per line, include folders as "-I...".
set -euo pipefail
lupdate=${1:?usage: check-translations.sh LUPDATE SOURCES_LIST TS_FILE... [-- LUPDATE_OPTION...]}
sources=${2:?usage: check-translations.sh LUPDATE SOURCES_LIST TS_FILE... [-- LUPDATE_OPTION...]}
shift 2
catalogues=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  catalogues+=("$1")
  shift
done
[ $# -gt 0 ] && shift
options=("$@")
[ ${#catalogues[@]} -gt 0 ] || { echo "check-translations: no catalogue given" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

status=0
for catalogue in "${catalogues[@]}"; do
  copy="$scratch/$(basename "$catalogue")"
  cp "$catalogue" "$copy"
  # lupdate's notes about the parsing (a namespace it cannot resolve) are not gaps of the catalogue.
  if ! "$lupdate" "${options[@]}" "@$sources" -ts "$copy" >"$scratch/lupdate.log" 2>&1; then
    cat "$scratch/lupdate.log" >&2
    echo "check-translations: lupdate failed on $catalogue" >&2
    exit 2
  fi
  python3 - "$catalogue" "$copy" <<'PY' || status=1
import sys
import xml.etree.ElementTree as ET

def messages(path):
    found = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            translation = message.find("translation")
            kind = translation.get("type", "") if translation is not None else "unfinished"
            text = "".join(translation.itertext()) if translation is not None else ""
            found[(name, message.findtext("source") or "")] = (kind, text)
    return found

committed, updated = messages(sys.argv[1]), messages(sys.argv[2])
gaps = []
for (context, source), (kind, text) in sorted(updated.items()):
    where = f"[{context}] {source!r}"
    if kind in ("obsolete", "vanished"):
        gaps.append(f"obsolete: {where}")
    elif (context, source) not in committed:
        gaps.append(f"missing: {where}")
    elif kind == "unfinished" or not text:
        gaps.append(f"unfinished: {where}")
# With -no-obsolete lupdate drops a text the code no longer has instead of marking it.
for context, source in sorted(committed.keys() - updated.keys()):
    gaps.append(f"obsolete: [{context}] {source!r}")
for gap in gaps:
    print(f"{sys.argv[1]}: {gap}")
print(f"{sys.argv[1]}: gaps: {len(gaps)} (of {len(updated)} texts)")
sys.exit(1 if gaps else 0)
PY
done
if [ $status -ne 0 ]; then
  echo "Bring the catalogues up to date with 'ninja -C BUILD update_translations' (which also drops" \
       "obsolete texts), then translate the new ones with linguist (README, \"Languages\")."
fi
exit $status
