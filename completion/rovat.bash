# bash completion for rovat
# The options and their values are listed once here; a new option or value
# is one more word in these lists.
_rovat_options=(-h --help --version --no-mouse --print --printer= --export= --import --force --summary --summary=)
_rovat_printers=(epson laserjet)
_rovat_export_formats=(csv json csv-lines)
_rovat_summary_periods=(month quarter year week)

# The report files of a directory as open-Old lists them: regular files (or
# links to them) of exactly 1681 bytes, not hidden, not .EXE, .COM or .BAT.
_rovat_report_files() {
    local word=$1 dir base name extension
    if [[ $word == */* ]]; then dir=${word%/*}/; else dir=; fi
    base=${word##*/}
    while IFS= read -r -d '' name; do
        name=${name##*/}
        [[ $name == .* || $name != "$base"* ]] && continue
        if [[ $name == *.* ]]; then
            extension=${name#*.}
            extension=${extension,,}
            [[ $extension == exe || $extension == com || $extension == bat ]] && continue
        fi
        COMPREPLY+=("$dir$name")
    done < <(find -L "${dir:-.}" -mindepth 1 -maxdepth 1 -type f -size 1681c -print0 2>/dev/null)
}

# An option's value: with '=' among COMP_WORDBREAKS (bash's default) the
# value is a word of its own after "=", otherwise a part of "--option=".
_rovat_values() {
    local option=$1 value=$2 prefix=$3 word
    case $option in
        --printer) local -n values=_rovat_printers ;;
        --export) local -n values=_rovat_export_formats ;;
        --summary) local -n values=_rovat_summary_periods ;;
        *) return 1 ;;
    esac
    for word in "${values[@]}"; do
        [[ $word == "$value"* ]] && COMPREPLY+=("$prefix$word")
    done
    return 0
}

_rovat() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    if [[ $cur == --*=* ]]; then
        _rovat_values "${cur%%=*}" "${cur#*=}" "${cur%%=*}=" && return
    elif [[ $cur == = ]]; then
        _rovat_values "$prev" "" "" && return
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        _rovat_values "${COMP_WORDS[COMP_CWORD - 2]}" "$cur" "" && return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_rovat_options[*]}" -- "$cur"))
        # An option that takes a value goes on with it, without a blank.
        if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
        return 0
    fi
    compopt -o filenames 2>/dev/null
    # --import reads the JSON export, a file of any kind (- is standard input).
    if [[ " ${COMP_WORDS[*]:1:COMP_CWORD-1} " == *" --import "* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return 0
    fi
    _rovat_report_files "$cur"
    return 0
}
complete -F _rovat rovat
