#!/usr/bin/env bash
# check-exports.sh - the shared library exports exactly the host ABI and nothing else.
# Usage: tools/check-exports.sh [BUILD_DIR]
set -euo pipefail
lib=${1:-build}/qm34_wpx.so
got=$(nm -D --defined-only "$lib" | awk '{ print $3 }' | sort | tr '\n' ' ')
want=$(printf '%s\n' EncryptPassword GetFilterInfo QM_Export QM_Import VerifyPassword \
  qm_GlobalAlloc qm_GlobalFree qm_GlobalLock qm_GlobalSize qm_GlobalUnlock | sort | tr '\n' ' ')
if [[ "$got" != "$want" ]]; then
  echo "check-exports: $lib exports '$got', want '$want'" >&2
  exit 1
fi
echo "check-exports: $lib exports exactly the host ABI"
