#!/usr/bin/env fish
# Prints, one per line, the words fish's completion for quillstead offers for
# each command line given (without their descriptions).
# Usage: fish_complete.fish COMPLETION_SCRIPT LINE...
source $argv[1]; or exit 1
for line in $argv[2..-1]
    echo "== $line"
    complete -C "$line" | string replace -r '\t.*' '' | env LC_ALL=C sort
end
