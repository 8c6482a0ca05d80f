# Prints what zsh completes for each command line given (the cursor at its end): one line each,
# the candidates sorted, separated by spaces. An interactive zsh in a pseudo-terminal is given each
# line and a Tab; its compadd is wrapped to print the matches it adds.
#   zsh -f zsh_complete.zsh FOLDER_WITH_THE_COMPLETION LINE...
zmodload zsh/zpty
zpty shell zsh -f -i
zpty -w shell "PROMPT=''; fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w shell 'compadd () { builtin compadd -O __found "$@"; print -l -- "<found>"${^__found} ; builtin compadd "$@" }'
shift
for line in "$@"; do
    # The markers are quoted apart, so that only what is printed holds them, not the echo of the command.
    zpty -w shell "print -- '<be''gin>'"
    zpty -w shell "$line"$'\t'
    zpty -w shell $'\C-u'"print -- '<e''nd>'"
    output="" started=""
    while zpty -r shell chunk; do
        chunk=${chunk//$'\r'/}
        [[ $chunk == *"<end>"* ]] && break
        [[ $chunk == *"<begin>"* ]] && started=1 && continue
        [[ -n $started ]] && output+=$chunk$'\n'
    done
    found=(${(f)"$(print -r -- $output | grep -o '<found>[^<]*' | sed -e 's/<found>//' -e 's:/$::' -e 's/ *$//')"})
    print -r -- ${(j: :)${(ou)found}}
done
zpty -d shell
