# bash completion for quillstead                           -*- shell-script -*-
#
# Installed as bash-completion's completions/quillstead, which loads it the
# first time quillstead is completed. Without bash-completion, source it from
# ~/.bashrc. It needs nothing from bash-completion itself.

_quillstead_commands='init check context doctor adapters update list show help'
_quillstead_tools='claude-code codex gemini-cli copilot-cli qwen-code'
_quillstead_events='user-prompt-submit session-start pre-tool-use'

# The options each command takes; --paths alone may be given more than once.
_quillstead_options() {
    case $1 in
    '') echo '--help --version' ;;
    check) echo '--all --strict --format --help' ;;
    context) echo '--prompt --paths --explain --help' ;;
    list) echo '--format --help' ;;
    update) echo '--dry-run --help' ;;
    adapter-hook) echo '--event --help' ;;
    *) echo '--help' ;;
    esac
}

# Adds each of the words that starts with the text being completed.
_quillstead_add() {
    local word
    for word in $1; do
        [[ $word == "$2"* ]] && COMPREPLY+=("$word")
    done
}

# The standard ids of the repository around the current folder, from the
# program's own JSON listing. An id holding a quote or a backslash is left out
# rather than cut wrongly: grep sees that JSON escape and skips the id.
_quillstead_ids() {
    local program=quillstead id quoted
    [[ ${COMP_WORDS[0]} == */* && -x ${COMP_WORDS[0]} ]] && program=${COMP_WORDS[0]}
    while IFS= read -r id; do
        if [[ $id == "$1"* ]]; then
            printf -v quoted '%q' "$id"
            COMPREPLY+=("$quoted")
        fi
    done < <("$program" list --format json 2>/dev/null |
        grep -o '"id": *"[^"\\]*"' | sed 's/^"id": *"//; s/"$//')
}

_quillstead() {
    COMPREPLY=()
    local cword=$COMP_CWORD
    local cur=${COMP_WORDS[cword]}
    local prev=
    ((cword > 0)) && prev=${COMP_WORDS[cword - 1]}
    # bash splits "--format=js" at "=": the option is then the word before "=".
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((cword > 1)); then
        prev=${COMP_WORDS[cword - 2]}
    fi

    # The command and the words after it that are neither options nor their values.
    local command= i word
    local -a positionals=()
    for ((i = 1; i < cword; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        --prompt | --format | --event) ((i++)) ;;
        -* | =) ;;
        *)
            if [[ -z $command ]]; then
                command=$word
            else
                positionals+=("$word")
            fi
            ;;
        esac
    done

    case $prev in
    --format)
        if [[ $command == check ]]; then
            _quillstead_add 'text json github' "$cur"
        else
            _quillstead_add 'text json' "$cur"
        fi
        return
        ;;
    --event)
        _quillstead_add "$_quillstead_events" "$cur"
        return
        ;;
    --prompt) return ;;
    esac

    if [[ $cur == -* ]]; then
        local option given=" ${COMP_WORDS[*]:0:cword} "
        for option in $(_quillstead_options "$command"); do
            # Offer an option once, but --paths as often as wanted.
            if [[ $option == --paths || $given != *" $option "* ]]; then
                _quillstead_add "$option" "$cur"
            fi
        done
        return
    fi

    case $command in
    '') _quillstead_add "$_quillstead_commands" "$cur" ;;
    help)
        case ${positionals[*]} in
        '') _quillstead_add "$_quillstead_commands" "$cur" ;;
        adapters) _quillstead_add 'enable' "$cur" ;;
        esac
        ;;
    adapters)
        case ${positionals[*]} in
        '') _quillstead_add 'enable help' "$cur" ;;
        enable) _quillstead_add "$_quillstead_tools" "$cur" ;;
        help) _quillstead_add 'enable' "$cur" ;;
        esac
        ;;
    adapter-hook)
        ((${#positionals[@]} == 0)) && _quillstead_add "$_quillstead_tools" "$cur"
        ;;
    show)
        ((${#positionals[@]} == 0)) && _quillstead_ids "$cur"
        ;;
    context)
        # Every word after --paths is a path, up to the next option.
        for ((i = cword - 1; i > 0; i--)); do
            case ${COMP_WORDS[i]} in
            --paths)
                compopt -o filenames 2>/dev/null
                mapfile -t COMPREPLY < <(compgen -f -- "$cur")
                break
                ;;
            -*) break ;;
            esac
        done
        ;;
    esac
}

complete -F _quillstead quillstead
