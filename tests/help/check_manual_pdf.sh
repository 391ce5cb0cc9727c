#!/usr/bin/env bash
# Checks that each user-manual PDF has pages and the manual's headings.
# usage: check_manual_pdf.sh <pdf>...
if ! command -v pdftotext >/dev/null || ! command -v pdfinfo >/dev/null; then
  echo "SKIP: poppler-utils (pdftotext, pdfinfo) is not installed"
  exit 77
fi
headings=("Kestrova User Manual" "Getting started" "One Sat: the passes of one satellite"
          "Pass alerts" "The map" "Logging a contact: New QSO" "The QSO list" "Help and support")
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
  echo "ok: $pdf, $pages pages"
done
