# bash completion for @PROG@, written by vantok_opt_completion from the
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
    local line=${COMP_LINE:0:COMP_POINT} word='' quote='' c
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
            word='' started=0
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
    local cur=$word what=mount kind='' head='' v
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
            ,) ((cut = j + 1)) ;;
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
