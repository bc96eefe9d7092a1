#compdef @PROG@
# zsh completion for @PROG@, written by vantok_opt_completion from the
# program's documented options. Install it as _@PROG@ in a directory of
# $fpath, such as share/zsh/site-functions; compinit loads it from there.

emulate -L zsh
# Triples: a word offered, 1 when no space may follow it, and its
# description.
local -a opts items
# Pairs: a form that takes a value (an option whose value is the next
# word, or a form ending in '='), and what its value is: d a directory,
# f a file, b true or false, "c NAME..." one of the names, and nothing
# for any other value.
local -a takes values
@DATA@
# Nothing but a command's arguments: an unquoted '[' starts a subscript,
# where zsh hands over no words.
((CURRENT > 1)) || return 1
# The word up to the cursor as the program will get it: zsh hands it
# over as typed, less an opening quote.
local cur what=mount kind= head= v c
case $compstate[quoting] in
single) cur=$PREFIX ;;
double) cur=${(Q)${:-\"$PREFIX\"}} ;;
dollars) cur=${(Q)${:-\$\'$PREFIX\'}} ;;
*) cur=${(Q)PREFIX} ;;
esac

# What the word is: the list after -o, the value of the option before
# it, an option, or the mount point (so is every word after --).
local -i i j n=$CURRENT cut
for ((i = 2; i < n; i++)); do
    c=${(Q)words[i]} v=
    [[ $c == -- ]] && break
    if [[ $c == -o ]]; then
        v=list
    else
        for ((j = 1; j < $#takes; j += 2)); do
            if [[ $c == "$takes[j]" ]]; then
                v=value kind=$takes[j+1]
                break
            fi
        done
    fi
    if [[ -n $v ]]; then
        ((i + 1 == n)) && what=$v && break
        ((++i))
    fi
done
if ((i == n)); then
    case $cur in
    -o?*) what=list head=-o ;;
    -*) what=option ;;
    esac
fi

# A list keeps what comes before its last comma that no backslash
# escapes, as the program splits it, and the item after it is completed.
local -i inlist=0
v=${cur:$#head}
if [[ $what == list ]]; then
    for ((j = 1; j <= $#v; j++)); do
        case $v[j] in
        \\) ((++j)) ;;
        ,) cut=j ;;
        esac
    done
    head+=${v[1,cut]} v=${v[cut+1,-1]} inlist=1
fi
# After a form's '=', its value is completed.
if [[ $what == option || ($what == list && $v != -*) ]] && [[ $v == *=* ]]; then
    c=${v%%=*}=
    for ((j = 1; j < $#values; j += 2)); do
        if [[ $values[j] == "$c" ]]; then
            what=value kind=$values[j+1] head+=$c v=${v#*=}
            break
        fi
    done
fi
[[ $what == mount ]] && what=value kind=d

# Triples: a whole word as the program gets it, 1 when no space may
# follow it, and its description.
local -a cands found
case $what in
list)
    for ((j = 1; j < $#items; j += 3)); do
        cands+=("$head$items[j]" "$items[j+1]" "$items[j+2]")
    done
    ;;
option) cands=(-o '' '' "$opts[@]") ;;
value)
    if ((inlist)); then # the value as the program reads it
        c=$v v=
        for ((j = 1; j <= $#c; j++)); do
            [[ $c[j] == \\ ]] && ((++j))
            v+=$c[j]
        done
    fi
    case $kind in
    d | f)
        if [[ $kind == d ]]; then
            found=(${~${(b)v}}*(N-/))
        else
            found=(${~${(b)v}}*(N))
        fi
        for c in "$found[@]"; do
            v=
            [[ -d $c ]] && c+=/ v=1
            ((inlist)) && c=${${c//\\/\\\\}//,/\\,}
            cands+=("$head$c" "$v" '')
        done
        ;;
    b) cands=("${head}true" '' '' "${head}false" '' '') ;;
    c\ *)
        for c in ${=kind#c }; do
            cands+=("$head$c" '' '')
        done
        ;;
    esac
    ;;
esac

# Only what starts with the word is offered, shown without the part of
# the word it keeps, and with its description, if it has one, in a
# column; zsh quotes what it inserts as the word is quoted.
local -a words_sp words_gl shown_sp shown_gl
local -i width=0 described=0
for ((j = 1; j < $#cands; j += 3)); do
    c=${cands[j]}
    [[ $c == "$cur"* ]] || continue
    ((${#c} - ${#head} > width)) && width=$((${#c} - ${#head}))
    [[ -n $cands[j+2] ]] && described=1
done
for ((j = 1; j < $#cands; j += 3)); do
    c=${cands[j]}
    [[ $c == "$cur"* ]] || continue
    v=${c:$#head}
    if ((described)); then
        v=${(r:width:)v}
        [[ -n $cands[j+2] ]] && v+="  -- $cands[j+2]"
    fi
    if [[ -n $cands[j+1] ]]; then
        words_gl+=("$c") shown_gl+=("$v")
    else
        words_sp+=("$c") shown_sp+=("$v")
    fi
done
local -a list=()
((described)) && list=(-l)
local ret=1
(($#words_gl)) && compadd "$list[@]" -S '' -d shown_gl -- "$words_gl[@]" && ret=0
(($#words_sp)) && compadd "$list[@]" -d shown_sp -- "$words_sp[@]" && ret=0
return ret
