#!/usr/bin/env bash
# Instala o que falta, compila e roda todos os testes.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
cd build
# As suítes marcadas para os dois bancos rodam de novo num servidor PostgreSQL
# descartável, iniciado aqui e parado ao fim dos testes.
QT_QPA_PLATFORM=offscreen ../scripts/with-postgres.sh ctest --output-on-failure -j "$(nproc)"
