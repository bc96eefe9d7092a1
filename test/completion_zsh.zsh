# completion_zsh.zsh DIR WORK - the zsh script that the build wrote for
# completion_demo.c, DIR/_demofs, loaded into an interactive zsh without
# compinit or any other completion framework, on a pseudo-terminal of
# zpty's. For each partial command line of the table, the completion's
# listing, the words and the descriptions that zsh shows, is read off the
# terminal, and then what a TAB leaves on the line; both are compared
# exactly. WORK is an empty directory to complete file names in. Run it
# with zsh -f.
emulate -L zsh
setopt extended_glob
zmodload zsh/zpty zsh/zselect || { print "zsh has no zpty: not tested"; exit 77 }
dir=$1 work=$2
integer failed=0
fail() { print -r -- "FAIL: $*"; failed=1 }

rm -rf $work && mkdir -p $work && cd $work || exit 1
mkdir mnt srv 'srv,old' '[ab]' -- -odd && : >demo.conf

# The shell under test. ^X lists the completions, ^T completes as a TAB
# does, and ^Y redraws, so that the listing is on the terminal, then
# writes the line between markers and clears it.
zpty vt env TERM=dumb zsh -f -i || exit 1
zpty -w vt "PS1='' RPS1='' PROMPT_EOL_MARK=''; fpath=(${(q)dir} \$fpath); autoload -Uz _demofs;" \
    "vt-list() { _demofs; compstate[list]='list force'; compstate[insert]=''; };" \
    "zle -C vt-list list-choices vt-list; zle -C vt-tab complete-word _demofs;" \
    "vt-done() { zle -R; print -rn -- \$'\\n<<BUF>>'\"\$BUFFER\"'<<END>>'; BUFFER=''; };" \
    "zle -N vt-done; bindkey '^X' vt-list; bindkey '^T' vt-tab; bindkey '^Y' vt-done;" \
    "cd ${(q)work}; print -r -- '<<REA''DY>>'"

# Reads from the terminal until `pattern` has been written, for at most
# ten seconds, into $got.
await() {
    local pattern=$1 chunk
    got=
    local -F start=$EPOCHREALTIME
    while [[ $got != $~pattern ]]; do
        if zpty -r -t vt chunk; then
            got+=$chunk
        elif ((EPOCHREALTIME - start > 10)); then
            print -r -- "FAIL: the shell wrote no ${pattern//\*/} within 10 s; it wrote: ${(V)got}"
            exit 1
        else
            zselect -t 1
        fi
    done
}
zmodload zsh/datetime
await '*<<READY>>*'

# What a key leaves on the terminal after `line`: the listing's lines, as
# the terminal shows each (after its last carriage return, without
# control sequences), less the line being edited; then, in $buffer, the
# line itself.
typeset -a listing
type_line() {
    local line=$1 key=$2 l
    zpty -w -n vt "$line$key"$'\x19'
    await '*<<END>>*'
    buffer=${${got##*<<BUF>>}%<<END>>*}
    [[ -n $VT_DEBUG ]] && print -r -- "${(V)got}"
    listing=()
    for l in "${(@f)${got%<<BUF>>*}}"; do
        l=${l//$'\e'\[[0-9;?]#[a-zA-Z]/}
        l=${l//$'\a'/}
        l=${${(M)l%%[^$'\r']##[$'\r']#}%%$'\r'#}
        l=${l%%[[:space:]]#}
        [[ -z $l || $l == "${line%%[[:space:]]#}" ]] && continue
        listing+=("$l")
    done
}

# The entries of a listing, '|' between them, sorted: a described one as
# "word -- description", the others as their words.
entries() {
    local l
    local -a out
    for l in "$listing[@]"; do
        if [[ $l == *' -- '* ]]; then
            out+=("${l%%  #-- *} -- ${l#* -- }")
        else
            out+=(${=l})
        fi
    done
    print -r -- ${(j:|:)${(o)out}}
}

# line | the listing's entries, '|' between them (none: empty) | the line
# after a TAB. The work directory holds mnt/, srv/, srv,old/, [ab]/, -odd/
# and demo.conf; the docs are completion_demo.c's and the module's.
d_uid='uid= -- owner of every file'
d_root='root= -- directory to serve'
d_cache='cache= -- how much to cache'
d_size='cache_size= -- how much memory the cache may take, which is a lot: déj...'
d_dio='direct_io= -- bypass the page cache'
d_dio_bare='direct_io -- bypass the page cache'
d_dio_no='nodirect_io -- bypass the page cache'
d_name="name= -- the volume's name: '\$(touch pwned-1)'"
d_label="label= -- a \`touch pwned-2\` label; \$HOME \\n \\ 'q' \"d\""
d_x="x- -- fstab's own words"
d_debug='debug -- enable debug output, implies -f'
d_fsname='fsname= -- explicitly set the name of the file system'
items="$d_uid|$d_root|$d_cache|$d_size|$d_dio|$d_dio_bare|$d_dio_no|$d_name|$d_label|$d_x|$d_debug|$d_fsname"
opts="-o|--root= -- directory to serve|-p -- port of the control socket"
opts+="|--port= -- port of the control socket|--config= -- read options from FILE"
opts+="|-C -- change to DIR first|--log= -- how much to log|-v -- say more|--verbose -- say more"
opts+="|-h -- print help|--help -- print help|-V -- print version|--version -- print version"
opts+="|-d -- enable debug output, implies -f|-f -- foreground mode"
opts+="|-s -- single threaded mode (always enabled for now)"
dirs='-odd/|[ab]/|mnt/|srv,old/|srv/'
cases=(
    'demofs '                      "$dirs"                                 'demofs '
    'demofs -'                     "$opts"                                 'demofs -'
    'demofs --po'                  '--port= -- port of the control socket' 'demofs --port='
    'demofs -o'                    '-o'                                    'demofs -o '
    'demofs -o '                   "$items"                                'demofs -o '
    'demofs -o ro,'                "$items"                                'demofs -o ro,'
    'demofs -o ro,ca'              "$d_cache|$d_size"                      'demofs -o ro,cache'
    'demofs -oro,ca'               "$d_cache|$d_size"                      'demofs -oro,cache'
    'demofs -o ro,cache_'          "$d_size"                               'demofs -o ro,cache_size='
    'demofs -o cache='             'none|auto|always'                      'demofs -o cache='
    'demofs -o cache=a'            'auto|always'                           'demofs -o cache=a'
    'demofs -o ro,cache=al'        'always'                                'demofs -o ro,cache=always '
    'demofs -o direct_io='         'true|false'                            'demofs -o direct_io='
    'demofs --log=w'               'warn'                                  'demofs --log=warn '
    'demofs -p '                   ''                                      'demofs -p '
    'demofs -p -o m'               'mnt/'                                  'demofs -p -o mnt/'
    'demofs --root='               "$dirs"                                 'demofs --root='
    'demofs --root=s'              'srv,old/|srv/'                         'demofs --root=srv'
    'demofs -C m'                  'mnt/'                                  'demofs -C mnt/'
    'demofs --config=d'            'demo.conf'                             'demofs --config=demo.conf '
    'demofs -o uid=0,root=s'       'srv\,old/|srv/'                        'demofs -o uid=0,root=srv'
    'demofs -o ro m'               'mnt/'                                  'demofs -o ro mnt/'
    'demofs -- -'                  '-odd/'                                 'demofs -- -odd/'
    'demofs \['                    '[ab]/'                                 'demofs \[ab\]/'
    "demofs '[a"                   '[ab]/'                                 "demofs '[ab]/"
    'demofs "[a'                   '[ab]/'                                 'demofs "[ab]/'
    'demofs --root=\[a'            '[ab]/'                                 'demofs --root=\[ab\]/'
    'demofs -o root=\['            '[ab]/'                                 'demofs -o root=\[ab\]/'
    'demofs ['                     ''                                      'demofs ['
    "demofs -o 'name=a\\,b,"       "$items"                                "demofs -o 'name=a\\,b,"
    "demofs -o 'name=a\\,b,ca"     "$d_cache|$d_size"                      "demofs -o 'name=a\\,b,cache"
    'demofs -o name=a\\,b,ca'      "$d_cache|$d_size"                      'demofs -o name=a\\,b,cache'
    "demofs -o 'name=a\\,ca"       ''                                      "demofs -o 'name=a\\,ca"
    "demofs -o 'name=a\\\\,ca"      "$d_cache|$d_size"                      "demofs -o 'name=a\\\\,cache"
    'demofs -o na'                 "$d_name"                               'demofs -o name='
    'demofs -o la'                 "$d_label"                              'demofs -o label='
    'demofs --se'                  ''                                      'demofs --se'
    'demofs -o secret'             ''                                      'demofs -o secret'
)

integer k
for ((k = 1; k <= $#cases; k += 3)); do
    line=$cases[k] want=$cases[k+1] want_tab=$cases[k+2]
    type_line $line $'\x18'
    got_list=$(entries)
    want_sorted=${(j:|:)${(o)${(s:|:)want}}}
    [[ $got_list == $want_sorted ]] ||
        fail "'$line': expected [$want_sorted], got [$got_list]"
    type_line $line $'\x14'
    [[ $buffer == $want_tab ]] || fail "'$line': a TAB should leave [$want_tab], not [$buffer]"
done
zpty -d vt

for f in pwned-1 pwned-2; do
    [[ ! -e $f ]] || fail "a description ran: $f exists"
done
((failed)) || print "zsh: $(($#cases / 3)) command lines completed as expected"
exit $failed
