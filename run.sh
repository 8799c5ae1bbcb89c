#!/usr/bin/env bash
# Instala o que falta, compila e abre o Zelvarin no banco de dados padrão.
# ./run.sh --web [opções do zelvarin-web] sobe o programa para o navegador no
# mesmo banco, em http://127.0.0.1:8080/ (ou na porta de ZELVARIN_WEB_PORTA,
# ou na de --porta N, se dada).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
if [ "${1:-}" = "--web" ]; then
  shift
  for arg in "$@"; do
    case "$arg" in
      --porta|--porta=*|--port|--port=*) exec ./build/zelvarin-web "$@" ;;
    esac
  done
  exec ./build/zelvarin-web --porta "${ZELVARIN_WEB_PORTA:-8080}" "$@"
fi
exec ./build/zelvarin "$@"
