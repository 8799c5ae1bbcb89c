#!/usr/bin/env bash
# Instala o que falta, compila e abre o Zelvarin no banco de dados padrão.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/zelvarin "$@"
