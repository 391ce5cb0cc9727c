#!/usr/bin/env bash
# Checks that each user-manual PDF has pages, the manual's headings and at least the given number of
# pictures; with KESTROVA_SHOTS set, its first two pages are also drawn there as PNG files.
# usage: check_manual_pdf.sh <pictures> <pdf>...
if ! command -v pdftotext >/dev/null || ! command -v pdfinfo >/dev/null || ! command -v pdfimages >/dev/null; then
  echo "SKIP: poppler-utils (pdftotext, pdfinfo, pdfimages) is not installed"
  exit 77
fi
pictures=$1
shift
headings=("Kestrova User Manual" "Getting started" "One Sat: the passes of one satellite"
          "Pass alerts" "The map" "Your APRS stations on the map" "Logging a contact: New QSO"
          "The QSO list" "Help and support")
for pdf in "$@"; do
  pages=$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  if [ "${pages:-0}" -lt 2 ]; then
    echo "FAIL: $pdf has ${pages:-no} pages"
    exit 1
  fi
  text=$(pdftotext "$pdf" -)
  for heading in "${headings[@]}"; do
    if ! grep -qF "$heading" <<<"$text"; then
      echo "FAIL: $pdf lacks the heading \"$heading\""
      exit 1
    fi
  done
  # The listing has two header lines, then a line per picture.
  images=$(($(pdfimages -list "$pdf" 2>/dev/null | wc -l) - 2))
  if [ "$images" -lt "$pictures" ]; then
    echo "FAIL: $pdf has $images pictures, expected at least $pictures"
    exit 1
  fi
  if [ -n "${KESTROVA_SHOTS:-}" ] && command -v pdftoppm >/dev/null; then
    mkdir -p "$KESTROVA_SHOTS"
    pdftoppm -png -r 70 -f 1 -l 2 "$pdf" "$KESTROVA_SHOTS/$(basename "$pdf" .pdf)_page"
  fi
  echo "ok: $pdf, $pages pages, $images pictures"
done
