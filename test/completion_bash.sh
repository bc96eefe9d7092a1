#!/usr/bin/env bash
# completion_bash.sh SCRIPT WORK - the bash script that the build wrote
# for completion_demo.c, loaded into a bash without bash-completion and
# asked for each partial command line of the table, as bash itself asks:
# COMP_WORDS split at COMP_WORDBREAKS, COMP_CWORD, COMP_LINE, COMP_POINT,
# and the word being completed as the second argument of the function
# that `complete -p demofs` names. Its replies are compared exactly, and
# so is whether it asks for no space after a single one. WORK is an empty
# directory to complete file names in. Run it with bash --norc --noprofile.
set -uo pipefail
script=$1 work=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
mkdir mnt srv 'srv,old' -- -odd && : >demo.conf

# Loading the script runs nothing that its descriptions hold.
# shellcheck disable=SC1090
source "$script"
registered=$(complete -p demofs) || { echo "FAIL: the script registers no completion for demofs"; exit 1; }
fn=$(sed -n 's/^complete -F \([^ ]*\) demofs$/\1/p' <<<"$registered")
[ -n "$fn" ] || { echo "FAIL: not completed by a function: $registered"; exit 1; }

# compopt works only while bash itself completes; this one notes what the
# script asks for.
asked=
compopt() { asked+="$*;"; }

# COMP_WORDS as bash splits a line: at blanks, and at each run of the
# other COMP_WORDBREAKS characters, which are words of their own, but not
# inside quotes or after a backslash; and the word that readline
# completes, which starts after an open quote or the last break.
split_line() {
    local line=$1 c kind= w= quote=
    local -i i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            w+=$c
            [[ $c == "$quote" ]] && quote=
            continue
        fi
        case $c in
        ' ') [[ -n $kind ]] && COMP_WORDS+=("$w") && w= kind= ;;
        [=:\>\<\;\|\&\(])
            [[ $kind == text ]] && COMP_WORDS+=("$w") && w=
            w+=$c kind=break
            ;;
        *)
            [[ $kind == break ]] && COMP_WORDS+=("$w") && w=
            case $c in
            "'" | '"') quote=$c ;;
            '\') w+=$c c=${line:(++i):1} ;;
            esac
            w+=$c kind=text
            ;;
        esac
    done
    COMP_WORDS+=("$w")
    word=$w
    [[ $kind == break ]] && word=
    if [[ -n $quote ]]; then word=${w#*"$quote"}; fi
}

# line | the replies, '|' between them (empty: none) | "files" when it
# hands over file names for readline to quote, and "nospace" when it asks
# for no space after a single reply. A directory that readline finds by
# its word gets its '/' from readline, which this harness is not. The work directory holds mnt/, srv/, srv,old/, -odd/
# and demo.conf; the docs are completion_demo.c's and the module's.
all_opts='-o|--root=|-p|--port=|--config=|-C|--log=|-v|--verbose|-h|--help|-V|--version|-d|-f|-s'
items='uid=|root=|cache=|cache_size=|direct_io=|direct_io|nodirect_io|name=|label=|x-|debug|fsname='
with() { # each item of $items after $1
    local out= i
    IFS='|' read -ra list <<<"$items"
    for i in "${list[@]}"; do out+="|$1$i"; done
    echo "${out#|}"
}
cases=(
    'demofs '                      'mnt|srv|srv,old|-odd'          files
    'demofs -'                     "$all_opts"                     ''
    'demofs --po'                  '--port='                       nospace
    'demofs --ver'                 '--verbose|--version'           ''
    'demofs -o'                    '-o'                            ''
    'demofs -o '                   "$items"                        ''
    'demofs -o ro,'                "$(with ro,)"                   ''
    'demofs -o ro,ca'              'ro,cache=|ro,cache_size='      ''
    'demofs -oro,ca'               '-oro,cache=|-oro,cache_size='  ''
    'demofs -o ro,cache_'          'ro,cache_size='                nospace
    'demofs -o cache='             'none|auto|always'              ''
    'demofs -o cache=a'            'auto|always'                   ''
    'demofs -o ro,cache=al'        'always'                        ''
    'demofs -o dir'                'direct_io=|direct_io'          ''
    'demofs -o nod'                'nodirect_io'                   ''
    'demofs -o direct_io='         'true|false'                    ''
    'demofs --log=w'               'warn'                          ''
    'demofs -p '                   ''                              ''
    'demofs -p 22 -'               "$all_opts"                     ''
    'demofs -p -o m'               'mnt'                           'files nospace'
    'demofs --root='               'mnt|srv|srv,old|-odd'          files
    'demofs --root=s'              'srv|srv,old'                   files
    'demofs -C m'                  'mnt'                           'files nospace'
    'demofs --config=d'            'demo.conf'                     files
    'demofs -o root=srv,'          "$(with srv,)"                  ''
    'demofs -o uid=0,root=s'       'srv|srv\,old/'                 files
    'demofs -o ro m'               'mnt'                           'files nospace'
    'demofs -- -'                  '-odd'                          'files nospace'
    'demofs -o ro -- -o'           '-odd'                          'files nospace'
    "demofs -o 'name=a\\,b,"       "$(with 'name=a\,b,')"          ''
    "demofs -o 'name=a\\,b,ca"     'name=a\,b,cache=|name=a\,b,cache_size=' ''
    "demofs -o 'name=a\\,b,'ca"    "'name=a\\,b,'cache=|'name=a\\,b,'cache_size=" ''
    'demofs -o name=a\\,b,ca'      'a\\,b,cache=|a\\,b,cache_size=' ''
    'demofs -o "name=a\\,b,di'     'name=a\\,b,direct_io=|name=a\\,b,direct_io' ''
    "demofs -o 'name=a\\,ca"       ''                              ''
    "demofs -o 'name=a\\\\,ca"      'name=a\\,cache=|name=a\\,cache_size=' ''
    'demofs --se'                  ''                              ''
    'demofs -o secret'             ''                              ''
    'demofs -o la'                 'label='                        nospace
)

for ((k = 0; k < ${#cases[@]}; k += 3)); do
    line=${cases[k]} want=${cases[k + 1]} want_space=${cases[k + 2]}
    split_line "$line"
    COMP_LINE=$line COMP_POINT=${#line} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=() asked=
    "$fn" demofs "$word" "$prev"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|')
    want_sorted=$(tr '|' '\n' <<<"$want" | sort | paste -sd '|')
    [ "$got" = "$want_sorted" ] || fail "'$line': expected [$want_sorted], got [$got]"
    got_space=
    [[ $asked == *'-o filenames'* ]] && got_space=files
    [[ $asked == *'-o nospace'* ]] && got_space="${got_space:+$got_space }nospace"
    [ "$got_space" = "$want_space" ] || fail "'$line': expected '$want_space' options, got '$got_space'"
done

# No description ran: the script quotes them, and offers none of them.
for f in pwned-1 pwned-2; do
    [ ! -e "$f" ] || fail "a description ran: $f exists"
done
[ "$failed" -eq 0 ] && echo "bash: $((${#cases[@]} / 3)) command lines completed as expected"
exit "$failed"
