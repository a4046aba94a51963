#!/usr/bin/env bash
# A signed Windows package: coursewright-cli signs it through osslsigncode
# with a certificate made here by openssl (password from the environment,
# then from a file, then the key on a SoftHSM token); osslsigncode verify
# passes; under wine64 the signed
# package opens its course exactly like the unsigned one (the same parts,
# each answering 200); a signed package changed in one stored byte fails
# verify; a wrong password writes nothing.
#
#   wine_signed_test.sh COURSEWRIGHT_CLI COURSE_FOLDER PART_READER
set -euo pipefail
cli="$1" course_source="$2" reader="$3"

# shellcheck source=tests/support/program_run.sh
source "$(dirname "$0")/../support/program_run.sh"

wine="${KV_WINE64:-$(command -v wine64 || echo /usr/lib/wine/wine64)}"
wineserver="$(command -v wineserver64 || command -v wineserver || true)"
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
for tool in osslsigncode openssl softhsm2-util; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup-deps.sh installs it)"
done

work="$(mktemp -d "$HOME/wine-signed.XXXXXX")"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT
cp -r "$course_source" "$work/course"
mkdir -p "$work/out"

echo "== a code-signing certificate made on the spot"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Test Author" -addext extendedKeyUsage=codeSigning \
  -keyout "$work/author.key" -out "$work/author.crt" >/dev/null 2>&1 || fail "openssl made no certificate"
printf '%s' 'pass phrase' > "$work/author.pass"
openssl pkcs12 -export -in "$work/author.crt" -inkey "$work/author.key" -passout "file:$work/author.pass" \
  -out "$work/author.p12" || fail "openssl made no PKCS#12 file"

echo "== the same course, unsigned and signed"
"$cli" build "$work/course" --fresh --platform windows --name "Signed Course" --days 0 --quiet \
  -o "$work/out/plain.exe" > /dev/null 2> "$work/err" || fail "the unsigned build failed: $(cat "$work/err")"
COURSEWRIGHT_SIGN_PASSWORD='pass phrase' "$cli" build "$work/course" --fresh --platform windows \
  --name "Signed Course" --days 0 --quiet --sign-pkcs12 "$work/author.p12" -o "$work/out/signed.exe" \
  > "$work/printed" 2> "$work/err" || fail "the signed build failed: $(cat "$work/err")"
[ "$(cat "$work/printed")" = "$work/out/signed.exe" ] || fail "the signed build printed [$(cat "$work/printed")]"
"$cli" build "$work/course" --fresh --platform windows --name "Signed Course" --quiet \
  --sign-pkcs12 "$work/author.p12" --sign-password-file "$work/author.pass" -o "$work/out/from-file.exe" \
  > /dev/null 2> "$work/err" || fail "signing with a password file failed: $(cat "$work/err")"
# A key on a token: SoftHSM's, with its own store here, the PIN from the
# environment; osslsigncode reaches it through OpenSSL's PKCS#11 engine.
module="$(ls /usr/lib/softhsm/libsofthsm2.so /usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so 2>/dev/null | head -n 1)"
[ -n "$module" ] || fail "SoftHSM is missing (scripts/setup-deps.sh installs softhsm2)"
mkdir -p "$work/tokens"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/tokens" > "$work/softhsm2.conf"
export SOFTHSM2_CONF="$work/softhsm2.conf"
softhsm2-util --init-token --free --label course --pin 4711 --so-pin 0815 > /dev/null || fail "no token"
openssl pkcs8 -topk8 -nocrypt -in "$work/author.key" -out "$work/author.p8"
softhsm2-util --import "$work/author.p8" --token course --label author --id 01 --pin 4711 > /dev/null ||
  fail "the key did not go onto the token"
COURSEWRIGHT_SIGN_PASSWORD=4711 "$cli" build "$work/course" --fresh --platform windows --name "Signed Course" --quiet \
  --sign-pkcs11 "$module" --sign-cert "$work/author.crt" --sign-key 'pkcs11:token=course;object=author;type=private' \
  -o "$work/out/token.exe" > /dev/null 2> "$work/err" || fail "signing with a token failed: $(cat "$work/err")"
[ "$(ls "$work/out" | sort | tr '\n' ' ')" = "from-file.exe plain.exe signed.exe token.exe " ] ||
  fail "the output folder holds: $(ls -a "$work/out")"
[ "$(stat -c %a "$work/out/signed.exe")" = 755 ] || fail "the signed package has mode $(stat -c %a "$work/out/signed.exe")"
for package in signed from-file token; do
  osslsigncode verify -CAfile "$work/author.crt" -in "$work/out/$package.exe" > "$work/verify" 2>&1 ||
    fail "osslsigncode verify refuses $package.exe: $(cat "$work/verify")"
  grep -q 'Signature verification: ok' "$work/verify" || fail "no verified signature: $(cat "$work/verify")"
done
! osslsigncode verify -CAfile "$work/author.crt" -in "$work/out/plain.exe" > /dev/null 2>&1 ||
  fail "the unsigned package verifies"
"$cli" inspect "$work/out/signed.exe" > "$work/inspect" 2>&1 || fail "inspect refuses the signed package: $(cat "$work/inspect")"
grep -q '^Result:             sound package' "$work/inspect" || fail "$(cat "$work/inspect")"

echo "== a wrong password writes nothing"
status=0
COURSEWRIGHT_SIGN_PASSWORD='wrong' "$cli" build "$work/course" --fresh --platform windows --name "Signed Course" \
  --quiet --sign-pkcs12 "$work/author.p12" -o "$work/out/wrong.exe" > /dev/null 2> "$work/err" || status=$?
[ "$status" -eq 1 ] || fail "a wrong password: exit code $status"
grep -q '^coursewright-cli: osslsigncode could not sign the package: .* - No package was written$' "$work/err" ||
  fail "a wrong password said: $(cat "$work/err")"
[ "$(ls -a "$work/out" | grep -c 'wrong')" -eq 0 ] || fail "a wrong password left: $(ls -a "$work/out")"

echo "== a signed package changed in one stored byte fails verify"
cp "$work/out/signed.exe" "$work/changed.exe"
size="$(stat -c %s "$work/changed.exe")"
# A byte of the stored files, well before the signature at the end.
at=$((size - 4000))
printf 'X' | dd of="$work/changed.exe" bs=1 seek="$at" conv=notrunc status=none
! osslsigncode verify -CAfile "$work/author.crt" -in "$work/changed.exe" > "$work/verify" 2>&1 ||
  fail "a changed signed package still verifies: $(cat "$work/verify")"

echo "== under wine64 the signed package opens like the unsigned one"
"$wine" wineboot --init >/dev/null 2>&1 || true
"$wine" reg add 'HKCR\.html' /ve /t REG_SZ /d htmlfile /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /t REG_SZ /d "$reader" /f >/dev/null 2>&1
open_course() { # package -> $HOME/parts.log of its run, kept as $work/<package>.log
  rm -f "$HOME/parts.log"
  "$wine" "$work/out/$1.exe" > "$work/$1.out" 2> "$work/$1.err" &
  pid=$!
  # The terms are asked once per package; a package built in the same second
  # as the other may count as accepted already.
  wait_for '{ box="$(xdotool search --name "^Signed Course\$" 2>/dev/null | head -n 1)"; [ -n "$box" ]; } ||
            grep -qs "^closed:" "$HOME/parts.log"' 60 || fail "$1.exe showed nothing: $(cat "$work/$1.err")"
  if [ -n "${box:-}" ]; then
    xdotool windowactivate --sync "$box" >/dev/null 2>&1 || true
    xdotool key --window "$box" y 2>/dev/null
  fi
  box=""
  wait_for 'grep -qs "^closed:" "$HOME/parts.log"' 90 ||
    fail "$1.exe did not open its course: $(cat "$HOME/parts.log" 2>/dev/null) $(cat "$work/$1.err")"
  wait_for '! kill -0 "$pid" 2>/dev/null' 30 || fail "$1.exe did not end after the course was closed"
  local status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "$1.exe ended with exit code $status: $(cat "$work/$1.err")"
  cp "$HOME/parts.log" "$work/$1.log"
}
open_course plain
open_course signed
[ "$(grep -c $'\t' "$work/plain.log")" -gt 0 ] || fail "the unsigned package showed no part: $(cat "$work/plain.log")"
grep -v $'\tHTTP/1.1 200' "$work/plain.log" | grep -q $'\t' && fail "a part did not answer 200: $(cat "$work/plain.log")"
cmp -s "$work/plain.log" "$work/signed.log" ||
  fail "the signed package differs: $(diff "$work/plain.log" "$work/signed.log")"
echo "PASS"
