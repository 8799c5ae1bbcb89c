#!/usr/bin/env bash
# Makes the .deb from a build tree and checks it as an office computer gets
# it: the files in place, the dependencies that bring the Qt runtime, the
# SQLite driver, fonts and translations, lintian's verdict (no errors), and
# both programs run from an unpacked copy, where no layout folder stands
# beside them.
#   check-package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FALHOU: $*" >&2
  exit 1
}

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1 || { cat cpack.log; fail "cpack"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$work/out/zelvarin_${version}_amd64.deb"
[ -f "$deb" ] || fail "o pacote não se chama zelvarin_${version}_amd64.deb: $(ls out)"

listing=$(dpkg-deb -c "$deb")
contents=$(awk '{print $6}' <<<"$listing")
expected=(./usr/bin/zelvarin ./usr/bin/zelvarin-cli ./usr/bin/zelvarin-web ./usr/share/applications/zelvarin.desktop
  ./usr/share/icons/hicolor/scalable/apps/zelvarin.svg ./usr/share/doc/zelvarin/README.md
  ./usr/share/doc/zelvarin/copyright ./usr/share/doc/zelvarin/changelog.gz
  ./usr/share/man/man1/zelvarin.1.gz ./usr/share/man/man1/zelvarin-cli.1.gz ./usr/share/man/man1/zelvarin-web.1.gz
  ./usr/lib/systemd/system/zelvarin-web.service ./usr/share/doc/zelvarin/web.md)
for layout in "$source"/Relatrios/*; do
  expected+=("./usr/share/zelvarin/Relatrios/$(basename "$layout")")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$contents" || fail "$file não está no pacote"
done
grep -qE '^-rwxr-xr-x root/root .* \./usr/bin/zelvarin$' <<<"$listing" || fail "usr/bin/zelvarin sem dono root ou sem permissão de execução"

[ "$(dpkg-deb -f "$deb" Package)" = zelvarin ] || fail "nome do pacote"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "arquitetura"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g')
# Linked libraries (from dpkg-shlibdeps) and what is loaded at run time.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 \
  libssl3 libsqlite3-0 libharfbuzz-subset0 libfontconfig1 libqt6sql6-sqlite qt6-translations-l10n \
  fonts-liberation2 fontconfig; do
  grep -qxF "$package" <<<"$names" || fail "Depends sem $package"
done

# Debian's own checks: errors fail, warnings are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >lintian.log 2>&1; then
  cat lintian.log
  fail "lintian encontrou erros"
fi
grep -v '^running with root privileges' lintian.log || true
# The manual pages read without complaint.
for page in zelvarin zelvarin-cli zelvarin-web; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/man/man1/$page.1.gz" | gunzip >"$page.1"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page.1" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "página de manual $page: $warnings"
  grep -q '^\.SH NOME' "$page.1" || fail "página de manual $page sem NOME"
done

dpkg-deb -x "$deb" root
cp root/usr/share/applications/zelvarin.desktop .
grep -qx 'Categories=Office;Finance;' zelvarin.desktop || fail "entrada de menu fora da categoria Office"
grep -qx 'Exec=zelvarin' zelvarin.desktop || fail "entrada de menu não abre zelvarin"
grep -qx 'Icon=zelvarin' zelvarin.desktop || fail "entrada de menu sem o ícone"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate zelvarin.desktop; fi

# The programs from the unpacked copy, in a home of their own.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
cli="$work/root/usr/bin/zelvarin-cli"
[ "$("$cli" --version)" = "zelvarin-cli $version" ] || fail "zelvarin-cli --version"
"$cli" init --database "$work/recibos.sqlite" >/dev/null
# The layout comes from root/usr/share/zelvarin/Relatrios.
"$cli" report servicos --database "$work/recibos.sqlite" --de 01/03/2026 --ate 31/03/2026 --pdf "$work/servicos.pdf"
[ "$(head -c 4 "$work/servicos.pdf")" = "%PDF" ] || fail "o relatório não foi gravado em PDF"
copy=$("$cli" backup --database "$work/recibos.sqlite" --to "$work/copias" --criar-pasta)
[ -f "$copy" ] || fail "backup não gravou $copy"

# The web program answers its login page from the unpacked copy, and its
# service is installed but enabled nowhere.
web_log="$work/web.log"
"$work/root/usr/bin/zelvarin-web" --database "$work/recibos.sqlite" --porta 0 >"$web_log" 2>&1 &
web_pid=$!
for _ in $(seq 50); do grep -q 'atendendo em' "$web_log" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\)\/.*/\1/p' "$web_log")
page=$(python3 -c "import urllib.request as u; print(u.build_opener(u.ProxyHandler({})).open('http://127.0.0.1:$port/').read().decode())" \
       2>&1 || true)
kill "$web_pid"; wait "$web_pid" 2>/dev/null || true
grep -q 'Identifique-se' <<<"$page" || { cat "$web_log"; fail "zelvarin-web não serviu a página de entrada: $page"; }
[ -z "$(find root -path '*wants*' -name 'zelvarin-web.service')" ] || fail "o serviço zelvarin-web vem ativado"

# The program starts: after five seconds it still waits at the login, on
# the database it created in the default place.
set +e
timeout 5 "$work/root/usr/bin/zelvarin" >zelvarin.log 2>&1
status=$?
set -e
[ $status -eq 124 ] || { cat zelvarin.log; fail "zelvarin terminou com status $status"; }
[ -f "$XDG_DATA_HOME/Zelvarin/BDRecibos.sqlite" ] || fail "zelvarin não criou o banco de dados padrão"
echo "Pacote conferido: $(basename "$deb")"
