#!/bin/sh
# Records what the program asked the desktop to open, one line per call.
printf '%s\n' "$*" >> "$KESTROVA_E2E_OPENED"
