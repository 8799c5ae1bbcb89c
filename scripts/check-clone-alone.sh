#!/usr/bin/env bash
# Um clone do que está gravado no git, numa pasta temporária sem nada ao
# lado, instala o que falta, compila e passa em todos os testes (./test.sh),
# e o pacote que ele gera é instalado num Debian 12 novo
# (scripts/check-package-fresh-root.sh): nada do projeto lê fora dele. É o
# caminho do CI. Usa o ccache, quando houver.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
# Com CCACHE_BASEDIR definido, a pasta temporária fica sob ele: as duas
# árvores compilam com os mesmos caminhos relativos e dividem o cache.
scratch=$(mktemp -d -p "${CCACHE_BASEDIR:-${TMPDIR:-/tmp}}" .zelvarin-clone-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# Os testes no PostgreSQL rodam o servidor como outro usuário, que passa por ela.
chmod 755 "$scratch"
# O clone fica na mesma profundidade que o original: mesmo com os caminhos
# reescritos a partir de /, os dois compilam com as mesmas linhas de comando.
clone=$scratch
depth=$(tr -cd / <<<"$source_dir" | wc -c)
for ((i = $(tr -cd / <<<"$scratch" | wc -c) + 1; i < depth; i++)); do clone=$clone/d; done
clone=$clone/zelvarin
mkdir -p "$(dirname "$clone")"
git clone --quiet --no-hardlinks "$source_dir" "$clone"
cd "$clone"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-/}
fi
if [ ${#launcher[@]} -gt 0 ]; then
  ./scripts/install-deps.sh
  ./scripts/build.sh "${launcher[@]}" # configured with the cache; test.sh finds it built
fi
./test.sh
./scripts/check-package-fresh-root.sh
