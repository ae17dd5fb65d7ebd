# Sourced by the checks that read the test site's archives (readback-test.sh, browser-test.sh),
# which run inside the http_peers fixture: the peers' keys (HTTP_PORT, DOCROOT, RUN_DIR, ...),
# ROOT (the repository), PYTHON, OUT (a fresh folder, removed at exit), SITE (the site's URL), and
# save_archive, which runs save_archive.exe under Wine: save_archive <url> <linux-path>.
# Expects BUILD and SAVE (the build folder and save_archive.exe).
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3  # skips a version manager's shim
# shellcheck disable=SC1090
source "${QUARROW_PEERS:?run inside the http_peers fixture}"
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
SITE=http://127.0.0.1:$HTTP_PORT/archive-site

save_archive() {
  "$ROOT/scripts/wine-run.sh" "$BUILD" "$SAVE" "$1" "Z:${2//\//\\}"
}
