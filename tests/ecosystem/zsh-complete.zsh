# SPDX-License-Identifier: Apache-2.0
# Prints the matches that zsh's completion system offers for a command line, one a line, each with the
# prefix and suffix it is inserted with (a suffix given with -S as {-Ssuffix}, so {-S} for none): zsh-complete.zsh FPATH_DIR FOLDER LINE. An interactive zsh in a
# pseudo-terminal (zsh/zpty) loads compinit with FPATH_DIR first on its $fpath, in FOLDER, and gets LINE
# and a tab; a wrapper around compadd prints what is added, and the shell exits after the completion.
zmodload zsh/zpty || { print "SKIP: zsh has no zsh/zpty module"; exit 77 }
zpty z zsh -f -i
zpty -w z "PROMPT=; RPROMPT="
zpty -w z "fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z "zstyle ':completion:*' completer _complete; zstyle ':completion:*' insert-tab false"
# The markers are written in two halves, so that the terminal's echo of these lines never holds them.
zpty -w z 'compadd () {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi
  local -a hits; builtin compadd -A hits "$@"; local ret=$?
  (( $#hits )) || return $ret
  local -A o; zparseopts -E -A o P: p: S: s: 2>/dev/null
  local h s=; (( ${+o[-S]} )) && s="{-S${o[-S]}}"
  for h in $hits; do print -r -- "@@""@@${o[-P]}${o[-p]}${h}${o[-s]}$s@@""@@"; done
  builtin compadd "$@"
}'
zpty -w z 'finish () { print -r -- "@@""@@END"; exit }; comppostfuncs=(finish)'
zpty -w z "cd ${(q)2}"
zpty -w z "$3"$'\t'
local line
while zpty -r -t z line || { sleep 0.05; zpty -r z line }; do
  [[ $line == *'@@@@END'* ]] && break
  [[ $line == *'@@@@'*'@@@@'* ]] && { line=${line#*@@@@}; print -r -- ${line%%@@@@*} }
done
zpty -d z
