# Prints what bash completes for each command line given (the cursor at its end): one line each,
# the candidates sorted, separated by spaces.
#   bash bash_complete.sh COMPLETION_FILE LINE...
source /usr/share/bash-completion/bash_completion
source "$1"
shift
for line in "$@"; do
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _corvid_seek
    if ((${#COMPREPLY[@]})); then
        printf '%s\n' "${COMPREPLY[@]}" | sed 's:/$::' | LC_ALL=C sort | paste -sd ' '
    else
        echo
    fi
done
