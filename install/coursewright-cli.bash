# bash completion for coursewright-cli                     -*- shell-script -*-
#
# The subcommands, their operands and their options are read from the
# program's own --help, so a new option completes without a change here.
# What a value or an operand completes to follows its name in the help:
# FILE, PATH, MODULE and PACKAGE complete files, FOLDER and DIR folders, PLATFORM
# the two platforms, LAYOUT the two layouts, anything else (TEXT, URL, N)
# nothing.

_coursewright_cli_complete_kind()
{
    case $1 in
        FILE | PATH | MODULE | PACKAGE) _filedir ;;
        FOLDER | DIR) _filedir -d ;;
        PLATFORM) COMPREPLY=($(compgen -W 'linux windows' -- "$cur")) ;;
        LAYOUT) COMPREPLY=($(compgen -W 'classic modern' -- "$cur")) ;;
        *) COMPREPLY=() ;;
    esac
}

_coursewright_cli()
{
    local cur prev words cword split
    _init_completion -s || return

    local help line
    help=$("$1" --help 2>/dev/null) || help=""

    # "Usage: coursewright-cli build FOLDER [options]" and the lines under it.
    local -A operands=()
    local commands="" command
    # "Options of build:" and the rows under it are build's, and so on.
    local -A values=()
    local -A options=()
    local section=""
    while IFS= read -r line; do
        if [[ $line =~ ^(Usage:)?\ +coursewright-cli\ ([a-z]+)(\ (.*))?$ ]]; then
            command=${BASH_REMATCH[2]}
            commands+=" $command"
            operands[$command]=${BASH_REMATCH[4]//\[options\]/}
        elif [[ $line =~ ^Options\ of\ ([a-z]+) ]]; then
            section=${BASH_REMATCH[1]}
        elif [[ $line =~ ^[A-Z] ]]; then
            section=""
        elif [[ $section && $line =~ ^\ \ (-[A-Za-z],\ )?(--[A-Za-z][A-Za-z0-9-]*)(\ ([A-Z][A-Z_]*))?(\ |$) ]]; then
            local short=${BASH_REMATCH[1]%, } long=${BASH_REMATCH[2]} value=${BASH_REMATCH[4]}
            options[$section]+=" $long"
            values[$long]=$value
            if [[ $short ]]; then
                options[$section]+=" $short"
                values[$short]=$value
            fi
        fi
    done <<<"$help"

    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    command=${words[1]}
    [[ -v operands[$command] ]] || return

    local own=${options[$command]-}
    # The value of an option of this command.
    if [[ " $own " == *" $prev "* && -v values[$prev] ]]; then
        if [[ ${values[$prev]} ]]; then
            _coursewright_cli_complete_kind "${values[$prev]}"
            return
        fi
    fi
    [[ $split == true ]] && return

    # Which operand is being typed: option values and "--" do not count.
    local -a kinds
    read -r -a kinds <<<"${operands[$command]}"
    local i n=0 only=""
    for ((i = 2; i < cword; i++)); do
        if [[ ! $only && ${words[i]} == -- ]]; then
            only=1
        elif [[ ! $only && $own && ${words[i]} == -?* ]]; then
            [[ ${words[i]} != *=* && ${values[${words[i]}]-} ]] && ((i++))
        else
            ((n++))
        fi
    done

    if [[ ! $only && $own && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$own" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    ((n < ${#kinds[@]})) && _coursewright_cli_complete_kind "${kinds[n]}"
} &&
    complete -F _coursewright_cli coursewright-cli

# ex: filetype=sh
