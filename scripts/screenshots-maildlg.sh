#!/usr/bin/env bash
# Screenshots of the mail settings dialog and of the test mail's delivery status (delivered
# and refused), in English and German, in <build>/screenshots (build/ or $BUILD_DIR). The
# dialog's own test draws them: it fills the dialog and sends the test mail to a local SMTP
# server (python3-aiosmtpd); its verdict is left aside, since it expects the English texts.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
out=$build/screenshots
test=$build/tests/test_maildlg
[ -x "$test" ] || { echo "missing $test: build the targets test_maildlg and tx_catalogs" >&2; exit 1; }
mkdir -p "$out"
for lang in en de; do
    TX_SCREENSHOTS=$out TX_LANG=$lang QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
        "$test" settingsComeBackAsTheyWent testMailReachesServer >/dev/null 2>&1 || true
done
ls "$out"/maildlg-*.png
