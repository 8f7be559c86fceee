#!/usr/bin/env bash
# Sets up, builds with warnings as errors, and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh -DHARVANE_WERROR=ON
export QT_QPA_PLATFORM=offscreen
# Beside a throw-away PostgreSQL server, so that the store tests run against
# both backends. Where HARVANE_REQUIRE_POSTGRESQL=1 (CI), a PostgreSQL test
# that finds no server fails instead of being skipped.
scripts/with-postgres.sh ctest --test-dir build --output-on-failure --timeout 300 -j2
