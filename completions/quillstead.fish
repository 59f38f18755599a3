# fish completion for quillstead. Installed in fish's vendor_completions.d,
# from where fish loads it the first time quillstead is completed.

# The words typed after the program that are neither options nor their values.
function __quillstead_plain_words
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip_value 0
    for word in $words
        if test $skip_value = 1
            set skip_value 0
        else if contains -- $word --prompt --format --event
            set skip_value 1
        else if not string match -q -- '-*' $word
            echo $word
        end
    end
end

# True when the plain words typed so far are exactly the arguments.
function __quillstead_at
    set -l plain (__quillstead_plain_words)
    test "$plain" = "$argv"
end

# True when the command typed is the argument.
function __quillstead_command
    set -l plain (__quillstead_plain_words)
    test "$plain[1]" = "$argv[1]"
end

# True when the word being completed is one of the values of --paths.
function __quillstead_in_paths
    set -l words (commandline -opc)
    for word in $words[-1..2]
        test "$word" = --paths; and return 0
        string match -q -- '-*' $word; and return 1
    end
    return 1
end

# The standard ids of the repository around the current folder, from the
# program's own JSON listing. An id holding a quote or a backslash is left out
# rather than cut wrongly: the pattern sees that JSON escape and skips the id.
function __quillstead_ids
    set -l program (commandline -opc)[1]
    string match -q -- '*/*' $program; or set program quillstead
    command $program list --format json 2>/dev/null |
        string match -ar '"id": *"[^"\\\\]*"' | string replace -r '^"id": *"(.*)"$' '$1'
end

complete -c quillstead -f
complete -c quillstead -s h -l help -d 'Print help'
complete -c quillstead -n __quillstead_at -s V -l version -d 'Print the version'

complete -c quillstead -n __quillstead_at -a init -d 'Write quillstead.yaml and a starter standard'
complete -c quillstead -n __quillstead_at -a check -d 'Validate the standards and their links'
complete -c quillstead -n __quillstead_at -a context -d 'Print the standards relevant to a prompt or to paths'
complete -c quillstead -n __quillstead_at -a doctor -d 'Report the standards and the enabled adapters'
complete -c quillstead -n __quillstead_at -a adapters -d 'Manage the agent tools wired to this repository'
complete -c quillstead -n __quillstead_at -a update -d 'Move suite pins and adapter setup to this version'
complete -c quillstead -n __quillstead_at -a list -d 'List every standard with its source and selectors'
complete -c quillstead -n __quillstead_at -a show -d 'Print the whole document of a standard'
complete -c quillstead -n __quillstead_at -a help -d 'Print the help of a command'

# Each flag once; fish's own check would also hide an option's values.
complete -c quillstead -n '__quillstead_command check; and not __fish_seen_argument -l all' -l all -d 'Report every problem, not only the first'
complete -c quillstead -n '__quillstead_command check; and not __fish_seen_argument -l strict' -l strict -d 'Fail on warnings too (implies --all)'
complete -c quillstead -n '__quillstead_command check' -l format -x -a 'text json github' -d 'Output format (implies --all)'

complete -c quillstead -n '__quillstead_command update; and not __fish_seen_argument -l dry-run' -l dry-run -d 'Print what would change and write nothing'

complete -c quillstead -n '__quillstead_command context' -l prompt -x -d 'Prompt text to match against the keywords'
complete -c quillstead -n '__quillstead_command context' -l paths -r -F -d 'Changed-file paths to match against the path globs'
complete -c quillstead -n '__quillstead_command context; and not __fish_seen_argument -l explain' -l explain -d 'Add the reason each standard was selected'
complete -c quillstead -n '__quillstead_command context; and __quillstead_in_paths' -F

complete -c quillstead -n '__quillstead_command list' -l format -x -a 'text json' -d 'Output format'

complete -c quillstead -n '__quillstead_at show' -a '(__quillstead_ids)' -d Standard

complete -c quillstead -n '__quillstead_at adapters' -a enable -d 'Wire the live hook into an agent tool'
complete -c quillstead -n '__quillstead_at adapters' -a help -d 'Print the help of a command'
complete -c quillstead -n '__quillstead_at adapters enable' -a 'claude-code codex gemini-cli copilot-cli qwen-code' -d 'Agent tool'
complete -c quillstead -n '__quillstead_at adapters help' -a enable -d 'Wire the live hook into an agent tool'

complete -c quillstead -n '__quillstead_at help' -a 'init check context doctor adapters update list show help'
complete -c quillstead -n '__quillstead_at help adapters' -a enable

# The hidden hook command, once it is typed.
complete -c quillstead -n '__quillstead_at adapter-hook' -a 'claude-code codex gemini-cli copilot-cli qwen-code' -d 'Agent tool'
complete -c quillstead -n '__quillstead_command adapter-hook' -l event -x -a 'user-prompt-submit session-start pre-tool-use' -d 'Hook event'
