# Bash completion for kvdisk. kvdisk itself says what fits each word (kvdisk
# __complete), from its tables of commands and options and from the names on
# the image named before: so the completion never falls behind the program.
_kvdisk() {
    local cur=${COMP_WORDS[COMP_CWORD]} line out
    local IFS=$'\n'
    out=$(command "${COMP_WORDS[0]}" __complete "$((COMP_CWORD - 1))" "${COMP_WORDS[@]:1}" 2>/dev/null) || return 0
    [ "$cur" = "=" ] && cur=""
    COMPREPLY=()
    for line in $out; do
        case $line in
            @files) COMPREPLY+=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null ;;
            @dirs) COMPREPLY+=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null ;;
            */) COMPREPLY+=("$line"); compopt -o nospace 2>/dev/null ;;
            *) COMPREPLY+=("$line") ;;
        esac
    done
    return 0
}
complete -F _kvdisk kvdisk
