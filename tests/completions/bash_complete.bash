#!/usr/bin/env bash
# Prints, one per line, the words bash's completion for quillstead offers for
# each command line given, as bash would call it on Tab at the end of the line.
# Usage: bash_complete.bash COMPLETION_SCRIPT LINE...
set -u
source "$1" || exit 1
shift

for line in "$@"; do
    # bash cuts the line into words at blanks and also makes "=" a word.
    read -ra COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _quillstead quillstead "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "== $line"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
done
