#!/usr/bin/env bash
# The Linux package's first program (stub/boot/): it inflates the launcher
# and becomes it. Rows, each on a package built from an example course with
# HOME and TMPDIR in the test's folder:
#   options       the launcher's exit codes come through (--version 0,
#                 --check 0, --extract without a folder 2), and --list with
#                 stdin closed still lists the package
#   same process  in browser mode the package's process is the launcher
#                 from a memory file, argv[0] as started, the package file
#                 open in it, the descriptor's name not handed to the browser;
#                 SIGTERM ends it
#   damaged       a BootTable that reaches past the file, and a scrambled
#                 launcher: one sentence, exit 1
#   no memory     vm.memfd_noexec=2 (in a pid namespace of its own; root
#   files         only): the launcher runs from a private file
# After every row TMPDIR is empty.
#
#   first_program_test.sh COURSEWRIGHT_CLI EXAMPLES_DIR
set -euo pipefail
cli="$1" examples="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/kv-first.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" TMPDIR="$work/tmp"
unset XDG_RUNTIME_DIR LOFTMERE_VIEW DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME" "$TMPDIR"
cp -r "$examples/article-course" "$work/course"
package="$work/basics.run"
"$cli" build "$work/course" --name "Coursewright Basics" --days 1 -q -o "$package" > /dev/null || fail "the build failed"
damaged_sentence="This package is damaged: its launcher cannot be unpacked."

temp_empty() { [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: TMPDIR holds $(ls -A "$TMPDIR")"; }

# expect_run NAME STATUS STDOUT_PATTERN STDERR_LINE COMMAND...
# (no pattern: stdout not looked at; STDERR_LINE "": stderr empty, "*": any)
expect_run() {
  local name="$1" status="$2" out_pattern="$3" err_pattern="$4" got=0
  shift 4
  "$@" > "$work/out" 2> "$work/err" || got=$?
  [ "$got" -eq "$status" ] || fail "$name: exit $got, not $status ($(cat "$work/err"))"
  [ -z "$out_pattern" ] || grep -qE "$out_pattern" "$work/out" || fail "$name: stdout $(cat "$work/out")"
  if [ "$err_pattern" = "*" ]; then
    :
  elif [ -z "$err_pattern" ]; then
    [ ! -s "$work/err" ] || fail "$name: stderr $(cat "$work/err")"
  else
    [ "$(wc -l < "$work/err")" -eq 1 ] && grep -qxF "$err_pattern" "$work/err" || fail "$name: stderr $(cat "$work/err")"
  fi
  temp_empty "$name"
  echo "ok: $name"
}

echo "== options"
expect_run "version" 0 '^Loftmere [0-9]' "" "$package" --version
expect_run "check" 0 'sound' "" "$package" --check
expect_run "extract without a folder" 2 '' "*" "$package" --extract
expect_run "list with stdin closed" 0 '^[0-9]+ files, ' "" sh -c 'exec "$0" --list <&-' "$package"

echo "== same process"
cat > "$work/browser" <<'B'
#!/bin/bash
{ env | grep -c '^LOFTMERE_PACKAGE_FD=' || true; } > "$HOME/browser-seen"
B
chmod +x "$work/browser"
BROWSER="$work/browser" LOFTMERE_VIEW=browser bash -c 'exec -a reader-course "$0"' "$package" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 100); do [ -s "$HOME/browser-seen" ] && break; sleep 0.1; done
[ -s "$HOME/browser-seen" ] || fail "same process: the browser was never started"
exe="$(readlink "/proc/$pid/exe")"
[[ "$exe" == /memfd:loftmere* ]] || fail "same process: the package's process runs $exe"
[ "$(tr '\0' ' ' < "/proc/$pid/cmdline")" = "reader-course " ] || fail "same process: argv $(tr '\0' ' ' < "/proc/$pid/cmdline")"
held=0
for fd in /proc/"$pid"/fd/*; do [ "$(readlink "$fd")" = "$package" ] && held=1; done
[ "$held" -eq 1 ] || fail "same process: the package file is not open in the launcher"
[ "$(cat "$HOME/browser-seen")" = "0" ] || fail "same process: the browser was told the package's descriptor"
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
! kill -0 "$pid" 2> /dev/null || fail "same process: SIGTERM did not end it"
wait "$pid" || true
temp_empty "same process"
echo "ok: same process"

echo "== damaged"
boot_at="$(grep -abo 'boottable\[3h8d1k6w2q9z5m0x7c4v1b8n3p6r0t5y2u9i4o7a1s6d3f8j2\]' "$package" | head -n 1 | cut -d: -f1)"
[ -n "$boot_at" ] || fail "damaged: no BootTable in the package"
u32() { od -An -t u4 -j "$1" -N 4 "$package" | tr -d ' '; }
packed_offset="$(u32 $((boot_at + 64)))" packed_length="$(u32 $((boot_at + 68)))"
cp "$package" "$work/reaching.run"
printf '\377\377\377\177' | dd of="$work/reaching.run" bs=1 seek=$((boot_at + 68)) conv=notrunc status=none
expect_run "table reaching past the file" 1 '' "$damaged_sentence" "$work/reaching.run" --version
cp "$package" "$work/scrambled.run"
head -c 4096 /dev/urandom | dd of="$work/scrambled.run" bs=1 seek=$((packed_offset + packed_length / 2)) conv=notrunc status=none
expect_run "scrambled launcher" 1 '' "$damaged_sentence" "$work/scrambled.run" --version

echo "== no memory files"
if [ "$(id -u)" -eq 0 ] && unshare --pid --fork --mount-proc true 2> /dev/null &&
   [ -e /proc/sys/vm/memfd_noexec ]; then
  # The setting is per pid namespace: the machine's own stays as it is.
  expect_run "memory files not executable" 0 '^Loftmere [0-9]' "" \
    unshare --pid --fork --mount-proc sh -c 'echo 2 > /proc/sys/vm/memfd_noexec && exec "$0" --version' "$package"
else
  echo "skipped: no memory files (needs root, unshare and vm.memfd_noexec)"
fi
echo "PASS"
