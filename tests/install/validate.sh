#!/bin/bash
# validate.sh TOOL ARGS...: runs a validator, or skips when it is missing.
tool=$1
if ! command -v "$tool" >/dev/null; then
  echo "SKIPPED: $tool is not installed (Debian packages: desktop-file-utils gives desktop-file-validate, appstream gives appstreamcli)"
  exit 77
fi
exec "$@"
