#!/usr/bin/env bash
# Makes all of the kiosk's media under kiosk/public/: sounds and voice
# prompts (make-sounds.sh), the advertising loop (make-video.sh) and the
# waiting animations (make-loaders.sh). Each script checks its own output.
# Run by a developer when the media change; the results are committed.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/make-sounds.sh"
"$here/make-video.sh"
"$here/make-loaders.sh"
echo "all media made"
