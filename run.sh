#!/usr/bin/env bash
# Instala o que falta, compila e abre o Zelvarin no banco de dados padrão.
# ./run.sh --web [opções do zelvarin-web] sobe o programa para o navegador no
# mesmo banco, em http://127.0.0.1:8080/ (ou na porta de ZELVARIN_WEB_PORTA).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
if [ "${1:-}" = "--web" ]; then
  shift
  exec ./build/zelvarin-web --porta "${ZELVARIN_WEB_PORTA:-8080}" "$@"
fi
exec ./build/zelvarin "$@"
