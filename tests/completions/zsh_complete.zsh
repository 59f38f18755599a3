#!/usr/bin/env zsh
# Prints, one per line, the matches zsh's completion system offers for each
# command line given, with the completion functions of the folder COMPLETIONS.
# Usage: zsh_complete.zsh COMPLETIONS LINE...
# An interactive zsh runs in a pseudo-terminal, where compadd is wrapped to
# print every match it is given before adding it. The markers are written
# split in two in what is typed, so that the terminal's echo of the typing
# never looks like a marker.
emulate -L zsh
zmodload zsh/zpty || exit 1

completions=$1
shift

# Reads the terminal until `marker` has come; fails after 10 seconds.
read_until() {
  local marker=$1 chunk
  output=
  local -i tries=0
  until [[ $output == *$marker* ]]; do
    if zpty -r -t q chunk; then
      output+=$chunk
    elif (( ++tries > 200 )); then
      print -r -- "zsh_complete: no $marker from the shell; it printed: $output" >&2
      exit 1
    else
      sleep 0.05
    fi
  done
}

zpty q zsh -f -i
zpty -w q "PROMPT= RPROMPT= PS2= ; unsetopt zle_bracketed_paste 2>/dev/null"
zpty -w q "fpath=(${(q)completions} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w q 'compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"; return
  fi
  local -a found
  builtin compadd -A found "$@"
  print -rn -- ${(j::)found/#/$'"'"'\n<ma'"'"''"'"'tch>'"'"'} >/dev/tty
  builtin compadd "$@"
}'
zpty -w q '_print_end() { print -rn -- $'"'"'\n<e'"'"''"'"'nd>\n'"'"' >/dev/tty; compstate[insert]=""; compstate[list]="" }'
# zsh empties comppostfuncs after each completion: Tab sets it anew each time.
zpty -w q '_capture() { comppostfuncs=(_print_end); zle complete-word }; zle -N _capture; bindkey "^I" _capture'
zpty -w q 'print -r -- "<rea""dy>"'
read_until '<ready>'

for line in "$@"; do
  zpty -w -n q "$line"$'\t'
  read_until '<end>'
  print -r -- "== $line"
  print -rl -- ${(o)${(M)${(f)output//$'\r'/}:#<match>*}#<match>}
  zpty -w -n q $'\C-u'
done
zpty -d q
