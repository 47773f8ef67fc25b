#!/usr/bin/env bash
# Serves the tests' fixture catalogue as Brimlet's service, for trying the
# program by hand: demo-service.sh [port] (default 8765). It builds the
# catalogue writer in ./run.sh's build folder, writes the catalogue into
# build/demo-catalogue and serves that folder on 127.0.0.1 until stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8765}"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMLET_BUILD_TESTS=OFF >/dev/null
cmake --build build --target write_fixture_catalogue -j"$(nproc)"
rm -rf build/demo-catalogue
./build/tests/support/write_fixture_catalogue build/demo-catalogue
echo "demo-service: BRIMLET_SERVICE_HOSTS=http://127.0.0.1:$port ./run.sh" >&2
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/demo-catalogue
