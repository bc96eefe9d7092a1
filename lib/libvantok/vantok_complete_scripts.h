// vantok_complete_bash.h - the part of a bash completion script that is
// the same for every program: it reads the lists that the generator
// writes in place of @DATA@, and is named @FN@ for the program @PROG@.
// Nothing here is exported.
#pragma once

namespace vantok_impl {

// It reads the line itself, up to the cursor, rather than COMP_WORDS,
// which bash breaks at '=' and ':'; it needs no helper of
// bash-completion's, and no word it offers is ever expanded (compgen -W
// would run a "$(...)" in one).
inline constexpr char bash_script[] =
    R"BASH(# bash completion for @PROG@, written by vantok_opt_completion from the
# program's documented options. Load it with `source`, or install it as
# share/bash-completion/completions/@PROG@.

@FN@() {
    # Pairs: a word offered, and 1 when no space may follow it.
    local -a opts items
    # Pairs: a form that takes a value (an option whose value is the next
    # word, or a form ending in '='), and what its value is: d a
    # directory, f a file, b true or false, "c NAME..." one of the names,
    # and nothing for any other value.
    local -a takes values
    local IFS=$' \t\n'
@DATA@
    # The words up to the cursor as the program will get them, quotes
    # and backslashes removed; the last one is the word being completed.
    local line=${COMP_LINE:0:COMP_POINT} word= quote= c
    local -a words=()
    # Readline's own word, $2, is the end of the line; `pre` is how much
    # of the last word, as the program gets it, comes before it.
    local -i i=0 started=0 start=${#line}-${#2} pre=-1
    while ((i < ${#line})); do
        ((i == start)) && pre=${#word}
        c=${line:i:1}
        if [[ $quote == "'" ]]; then
            if [[ $c == "'" ]]; then quote=; else word+=$c; fi
        elif [[ $quote == '"' ]]; then
            if [[ $c == '"' ]]; then
                quote=
            elif [[ $c == '\' ]]; then
                case ${line:i+1:1} in
                '$' | '`' | '"' | '\') ((++i)) ;;
                esac
                word+=${line:i:1}
            else
                word+=$c
            fi
        elif [[ $c == [[:blank:]] || $c == $'\n' ]]; then
            ((started)) && words+=("$word")
            word= started=0
        else
            started=1
            case $c in
            "'" | '"') quote=$c ;;
            '\') word+=${line:(++i):1} ;;
            *) word+=$c ;;
            esac
        fi
        ((i++))
    done
    ((pre < 0)) && pre=${#word}

    # What the word is: the list after -o, the value of the option before
    # it, an option, or the mount point (so is every word after --).
    local cur=$word what=mount kind= head= v
    local -i n=${#words[@]} j
    for ((i = 1; i < n; i++)); do
        c=${words[i]} v=
        [[ $c == -- ]] && break
        if [[ $c == -o ]]; then
            v=list
        else
            for ((j = 0; j < ${#takes[@]}; j += 2)); do
                if [[ $c == "${takes[j]}" ]]; then
                    v=value kind=${takes[j + 1]}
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
    # escapes, as the program splits it, and the item after it is
    # completed.
    local -i inlist=0 cut=0
    v=${cur:${#head}}
    if [[ $what == list ]]; then
        for ((j = 0; j < ${#v}; j++)); do
            case ${v:j:1} in
            '\') ((++j)) ;;
            ,) cut=j+1 ;;
            esac
        done
        head+=${v:0:cut} v=${v:cut} inlist=1
    fi
    # After a form's '=', its value is completed.
    if [[ $what == option || ($what == list && $v != -*) ]] && [[ $v == *=* ]]; then
        c=${v%%=*}=
        for ((j = 0; j < ${#values[@]}; j += 2)); do
            if [[ ${values[j]} == "$c" ]]; then
                what=value kind=${values[j + 1]} head+=$c v=${v#*=}
                break
            fi
        done
    fi
    [[ $what == mount ]] && what=value kind=d

    # Pairs: a whole word as the program gets it, and 1 when no space may
    # follow it.
    local -a cands=() found
    local -i files=0
    case $what in
    list)
        for ((j = 0; j < ${#items[@]}; j += 2)); do
            cands+=("$head${items[j]}" "${items[j + 1]}")
        done
        ;;
    option) cands=(-o '' "${opts[@]}") ;;
    value)
        if ((inlist)); then # the value as the program reads it
            c=$v v=
            for ((j = 0; j < ${#c}; j++)); do
                [[ ${c:j:1} == '\' ]] && ((++j))
                v+=${c:j:1}
            done
        fi
        case $kind in
        d | f)
            if [[ $kind == d ]]; then
                mapfile -t found < <(compgen -d -- "$v")
            else
                mapfile -t found < <(compgen -f -- "$v")
            fi
            for c in "${found[@]}"; do
                v=
                [[ -d $c ]] && c+=/ v=1
                if ((inlist)); then
                    c=${c//\\/\\\\}
                    c=${c//,/\\,}
                fi
                cands+=("$head$c" "$v")
            done
            files=1
            ;;
        b) cands=("${head}true" '' "${head}false" '') ;;
        c\ *)
            for c in ${kind#c }; do
                cands+=("$head$c" '')
            done
            ;;
        esac
        ;;
    esac

    # Only what starts with the word is offered. The shell keeps what was
    # typed from the word's last break ($2) and is handed the rest, quoted
    # as the word is: in '', in "", or with backslashes.
    # Files are handed over unquoted, as readline's word holds them, and
    # readline quotes them as it quotes its own file names: a common start
    # of several is then never cut inside a quoted character ("a\" of
    # "a\ b" and "a\(b").
    COMPREPLY=()
    local rest nospace=
    ((files)) && compopt -o filenames 2>/dev/null
    for ((j = 0; j < ${#cands[@]}; j += 2)); do
        c=${cands[j]}
        [[ $c == "$cur"* ]] || continue
        if ((files)); then
            # A directory that readline can find by the word it completes
            # gets its '/' from readline, after any closing quote.
            c=${c:pre}
            [[ $c == */ && -d ${c%/} ]] && c=${c%/}
            COMPREPLY+=("$c")
            nospace=${cands[j + 1]}
            continue
        fi
        rest=${c:${#cur}}
        if [[ -n $rest ]]; then
            case $quote in
            "'") rest=${rest//"'"/"'\''"} ;;
            '"')
                rest=${rest//'\'/'\\'}
                rest=${rest//'$'/'\$'}
                rest=${rest//'`'/'\`'}
                rest=${rest//'"'/'\"'}
                ;;
            *) printf -v rest %q "$rest" ;;
            esac
        fi
        COMPREPLY+=("$2$rest")
        nospace=${cands[j + 1]}
    done
    if ((${#COMPREPLY[@]} == 1)) && [[ -n $nospace ]]; then
        compopt -o nospace 2>/dev/null
    fi
    return 0
}
complete -F @FN@ @PROG@
)BASH";

// The zsh script is the body of the function _@PROG@, as compinit loads a
// file of $fpath. It uses compadd alone, so it works without compinit
// too, bound with compdef or a widget of one's own.
inline constexpr char zsh_script[] = R"ZSH(#compdef @PROG@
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
)ZSH";

// fish matches what the function prints against the word unquoted, and
// quotes what it inserts itself.
inline constexpr char fish_script[] =
    R"FISH(# fish completion for @PROG@, written by vantok_opt_completion from the
# program's documented options. Install it as @PROG@.fish in
# share/fish/vendor_completions.d, or load it with `source`.

function @FN@
    # Pairs: a word offered and its description. fish itself puts no space
    # after a word that ends in '=' or '/'.
    set -l opts
    set -l items
    # Pairs: a form that takes a value (an option whose value is the next
    # word, or a form ending in '='), and what its value is: d a
    # directory, f a file, b true or false, "c NAME..." one of the names,
    # and nothing for any other value.
    set -l takes
    set -l values
@DATA@
    # The words before the cursor as the program will get them, and the
    # word being completed, unquoted too.
    set -l words (commandline -opc)
    set -l raw (commandline -ct)
    set -l cur (string unescape -- "$raw"); or set cur "$raw"
    set cur "$cur"

    # What the word is: the list after -o, the value of the option before
    # it, an option, or the mount point (so is every word after --).
    set -l what mount
    set -l kind ''
    set -l head ''
    set -l v ''
    set -l n (count $words)
    set -l i 2
    set -l j
    while test $i -le $n
        set -l w $words[$i]
        set v ''
        test "x$w" = x--; and break
        if test "x$w" = x-o
            set v list
        else
            set j 1
            while test $j -lt (count $takes)
                if test "x$w" = "x$takes[$j]"
                    set v value
                    set kind $takes[(math $j + 1)]
                    break
                end
                set j (math $j + 2)
            end
        end
        if test -n "$v"
            if test $i -eq $n
                set what $v
                break
            end
            set i (math $i + 1)
        end
        set i (math $i + 1)
    end
    if test $i -gt $n
        if string match -q -- '-o?*' "$cur"
            set what list
            set head -o
        else if string match -q -- '-*' "$cur"
            set what option
        end
    end

    # A list keeps what comes before its last comma that no backslash
    # escapes, as the program splits it, and the item after it is
    # completed.
    set -l inlist 0
    set v (string sub -s (math (string length -- "$head") + 1) -- "$cur")
    set v "$v"
    if test $what = list
        set -l cut 0
        set -l skip 0
        set j 0
        for c in (string split '' -- "$v")
            set j (math $j + 1)
            if test $skip = 1
                set skip 0
            else if test "x$c" = 'x\\'
                set skip 1
            else if test "x$c" = x,
                set cut $j
            end
        end
        set -l kept (string sub -l $cut -- "$v")
        set head "$head$kept"
        set v (string sub -s (math $cut + 1) -- "$v")
        set v "$v"
        set inlist 1
    end
    # After a form's '=', its value is completed.
    if test $what = option; or begin
            test $what = list; and not string match -q -- '-*' "$v"
        end
        if string match -q -- '*=*' "$v"
            set -l form (string split -m 1 = -- "$v")[1]=
            set j 1
            while test $j -lt (count $values)
                if test "x$values[$j]" = "x$form"
                    set what value
                    set kind $values[(math $j + 1)]
                    set head "$head$form"
                    set v (string split -m 1 = -- "$v")[2]
                    set v "$v"
                    break
                end
                set j (math $j + 2)
            end
        end
    end
    test $what = mount; and set what value; and set kind d

    # Pairs: a whole word as the program gets it, and its description.
    set -l cands
    switch $what
        case list
            set j 1
            while test $j -lt (count $items)
                set -a cands "$head$items[$j]" $items[(math $j + 1)]
                set j (math $j + 2)
            end
        case option
            set cands -o '' $opts
        case value
            if test $inlist = 1 # the value as the program reads it
                set -l plain ''
                set -l skip 0
                for c in (string split '' -- "$v")
                    if test $skip = 0; and test "x$c" = 'x\\'
                        set skip 1
                    else
                        set plain "$plain$c"
                        set skip 0
                    end
                end
                set v "$plain"
            end
            switch "$kind"
                case d f
                    set -l found
                    if test $kind = d
                        set found $v*/
                    else
                        set found $v*
                    end
                    for c in $found
                        test -d "$c"; and set c (string replace -r '/?$' / -- "$c")
                        if test $inlist = 1
                            set c (string replace -a '\\' '\\\\' -- "$c")
                            set c (string replace -a , '\\,' -- "$c")
                        end
                        set -a cands "$head$c" ''
                    end
                case b
                    set cands "$head"true '' "$head"false ''
                case 'c *'
                    for c in (string split ' ' -- (string sub -s 3 -- "$kind"))
                        set -a cands "$head$c" ''
                    end
            end
    end

    # Only what starts with the word is offered, with its description.
    set -l length (string length -- "$cur")
    set j 1
    while test $j -lt (count $cands)
        set -l c $cands[$j]
        set -l start (string sub -l $length -- "$c")
        if test "x$start" = "x$cur"
            set -l d $cands[(math $j + 1)]
            if test -n "$d"
                printf '%s\t%s\n' "$c" "$d"
            else
                printf '%s\n' "$c"
            end
        end
        set j (math $j + 2)
    end
end

complete -c @PROG@ -e
complete -c @PROG@ -f -a '(@FN@)'
)FISH";

} // namespace vantok_impl
