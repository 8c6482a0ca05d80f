# Prints what fish completes for each command line given (the cursor at its end): one line each,
# the candidates sorted, separated by spaces.
#   fish fish_complete.fish COMPLETION_FILE LINE...
# No completion is looked up elsewhere: only this file's are tried, an installed one is not.
set fish_complete_path
source $argv[1]
for line in $argv[2..]
    set -l found (complete -C"$line" | string replace -r '\t.*' '' | string replace -r '/$' '' | env LC_ALL=C sort -u)
    echo (string join -- ' ' $found)
end
