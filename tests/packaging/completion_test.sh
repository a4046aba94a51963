#!/usr/bin/env bash
# The bash completion of coursewright-cli, run the way bash runs it: the
# subcommands, every option of the real program's --help, files where a file
# goes, folders where a folder goes, and nothing where text goes.
#
# Usage: completion_test.sh COURSEWRIGHT_CLI COMPLETION_FILE
set -uo pipefail

cli="$(realpath "$1")"
completion="$(realpath "$2")"
bash_completion=/usr/share/bash-completion/bash_completion
[ -f "$bash_completion" ] || { echo "FAIL: bash-completion is missing (scripts/setup-deps.sh)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/kv-completion.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/here/course"
ln -s "$cli" "$work/bin/coursewright-cli"
touch "$work/here/basics.exe"
cd "$work/here"
export PATH="$work/bin:$PATH"

# shellcheck disable=SC1090
source "$bash_completion"
source "$completion" || { echo "FAIL: $completion does not load" >&2; exit 1; }

failures=0
# complete "LINE" : the words bash would offer with the cursor at the end.
complete_line() {
  local line="$1"
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$line"
  COMP_POINT=${#line}
  COMPREPLY=()
  _coursewright_cli coursewright-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() { # name line expected-words (sorted, space separated)
  local got
  got="$(complete_line "$2")"
  if [ "$got" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: [$2] offered [$got], not [$3]" >&2
    failures=$((failures + 1))
  fi
}

expect subcommands "coursewright-cli " "build check extract inspect preview"
expect subcommand_prefix "coursewright-cli ex" "extract"
expect top_level_options "coursewright-cli --" "--help --version"
expect option_prefix "coursewright-cli build --na" "--name"
expect preview_options "coursewright-cli preview --" "--no-browser"
expect check_options "coursewright-cli check --" "--fresh --strict"
expect check_takes_a_folder "coursewright-cli check --strict " "course"
expect build_lacks_preview_options "coursewright-cli build --no" ""
expect output_takes_a_file "coursewright-cli build -o " "basics.exe course"
expect long_output_takes_a_file "coursewright-cli build course --output=" "basics.exe course"
expect image_takes_a_file "coursewright-cli build course --ad-image " "basics.exe course"
expect text_takes_nothing "coursewright-cli build course --name " ""
expect platform_takes_a_platform "coursewright-cli build course --platform " "linux windows"
expect platform_prefix "coursewright-cli build course --platform=w" "windows"
expect equals_text_takes_nothing "coursewright-cli build course --site-link=" ""
expect build_takes_a_folder "coursewright-cli build " "course"
expect folder_after_a_value "coursewright-cli build --name Basics " "course"
expect folder_after_a_switch "coursewright-cli build -q " "course"
expect one_folder_only "coursewright-cli build course " ""
expect preview_takes_a_folder "coursewright-cli preview " "course"
expect preview_folder_after_a_switch "coursewright-cli preview --no-browser " "course"
expect inspect_takes_a_file "coursewright-cli inspect " "basics.exe course"
expect extract_takes_a_file "coursewright-cli extract " "basics.exe course"
expect extract_then_a_folder "coursewright-cli extract basics.exe " "course"
expect extract_nothing_more "coursewright-cli extract basics.exe course " ""
expect unknown_command "coursewright-cli frobnicate " ""

# Every option of --help is offered after "build FOLDER -".
help_options="$("$cli" --help | sed -n '/^Options of build/,/^$/p' |
  grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]*//' | grep -vx -- '--name=TEXT' |
  sort -u | tr '\n' ' ' | sed 's/ $//')"
offered="$(complete_line "coursewright-cli build course -")"
for option in $help_options; do
  case " $offered " in
    *" $option "*) ;;
    *) echo "FAIL: --help names $option, the completion does not offer it" >&2; failures=$((failures + 1)) ;;
  esac
done
[ -n "$help_options" ] || { echo "FAIL: no option found in --help" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "completion_test: all passed"
