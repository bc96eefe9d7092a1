// vantok_complete_scripts.h - the part of each completion script that is
// the same for every program: it reads the lists that the generator writes
// in place of @DATA@, and is named @FN@ for the program @PROG@. The
// scripts are shell files in completion/, which the build turns into
// these strings. Nothing here is exported.
#pragma once

// bash_script, from completion/vantok.bash: it reads the line itself, up
// to the cursor, rather than COMP_WORDS, which bash breaks at '=' and ':';
// it needs no helper of bash-completion's, and no word it offers is ever
// expanded (compgen -W would run a "$(...)" in one).
//
// zsh_script, from completion/vantok.zsh: the body of the function
// _@PROG@, as compinit loads a file of $fpath. It uses compadd alone, so
// it works without compinit too, bound with compdef or a widget of one's
// own.
//
// fish_script, from completion/vantok.fish: fish matches what the
// function prints against the word unquoted, and quotes what it inserts
// itself.
#include "vantok_complete_scripts_text.h"
