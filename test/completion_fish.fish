# completion_fish.fish SCRIPT WORK - the fish script that the build wrote
# for completion_demo.c, loaded into a fish that read no configuration,
# and asked with complete -C for each partial command line of the table;
# the words and descriptions that fish would offer are compared exactly.
# WORK is an empty directory to complete file names in. Run it with fish
# --no-config.
set -l script $argv[1]
set -l work $argv[2]
set -g failed 0
function fail
    printf 'FAIL: %s\n' "$argv"
    set -g failed 1
end

rm -rf $work; and mkdir -p $work; and cd $work; or exit 1
mkdir mnt srv 'srv,old' -- -odd; and touch demo.conf; or exit 1

source $script; or exit 1

# The entries that fish offers, sorted, '|' between them: "word -- description",
# or the word alone.
function entries
    complete -C"$argv[1]" | string replace -a \t ' -- ' | sort | string join '|'
end

# line | the entries, '|' between them (none: empty). The work directory
# holds mnt/, srv/, srv,old/, -odd/ and demo.conf; the docs are
# completion_demo.c's and the module's.
set -l item_list 'uid= -- owner of every file' 'root= -- directory to serve' \
    'cache= -- how much to cache' \
    'cache_size= -- how much memory the cache may take, which is a lot: déj...' \
    'direct_io= -- bypass the page cache' 'direct_io -- bypass the page cache' \
    'nodirect_io -- bypass the page cache' \
    'name= -- the volume\'s name: \'$(touch pwned-1)\'' \
    'label= -- a `touch pwned-2` label; $HOME \\n \\ \'q\' "d"' \
    'x- -- fstab\'s own words' 'debug -- enable debug output, implies -f' \
    'fsname= -- explicitly set the name of the file system'
set -l opts '-o' '--root= -- directory to serve' '-p -- port of the control socket' \
    '--port= -- port of the control socket' '--config= -- read options from FILE' \
    '-C -- change to DIR first' '--log= -- how much to log' '-v -- say more' \
    '--verbose -- say more' '-h -- print help' '--help -- print help' '-V -- print version' \
    '--version -- print version' '-d -- enable debug output, implies -f' \
    '-f -- foreground mode' '-s -- single threaded mode (always enabled for now)'
# Each item after a head.
function with
    for i in $argv[2..-1]
        printf '%s%s\n' $argv[1] $i
    end | string join '|'
end
set -l dirs '-odd/|mnt/|srv,old/|srv/'
set -l cache 'cache= -- how much to cache' \
    'cache_size= -- how much memory the cache may take, which is a lot: déj...'
set -l cases \
    'demofs ' $dirs \
    'demofs -' (string join '|' -- $opts) \
    'demofs --po' '--port= -- port of the control socket' \
    'demofs -o' '-o' \
    'demofs -o ' (with '' $item_list) \
    'demofs -o ro,' (with ro, $item_list) \
    'demofs -o ro,ca' (with ro, $cache) \
    'demofs -oro,ca' (with -oro, $cache) \
    'demofs -o cache=' 'cache=none|cache=auto|cache=always' \
    'demofs -o cache=a' 'cache=auto|cache=always' \
    'demofs -o ro,cache=al' 'ro,cache=always' \
    'demofs -o direct_io=' 'direct_io=true|direct_io=false' \
    'demofs --log=w' '--log=warn' \
    'demofs -p ' '' \
    'demofs -p -o m' 'mnt/' \
    'demofs --root=' '--root=-odd/|--root=mnt/|--root=srv,old/|--root=srv/' \
    'demofs --root=s' '--root=srv,old/|--root=srv/' \
    'demofs -C m' 'mnt/' \
    'demofs --config=d' '--config=demo.conf' \
    'demofs -o uid=0,root=s' 'uid=0,root=srv\\,old/|uid=0,root=srv/' \
    'demofs -o ro m' 'mnt/' \
    'demofs -- -' '-odd/' \
    'demofs -o \'name=a\\,b,' (with 'name=a\\,b,' $item_list) \
    'demofs -o \'name=a\\,b,ca' (with 'name=a\\,b,' $cache) \
    'demofs -o name=a\\\\,b,ca' (with 'name=a\\,b,' $cache) \
    'demofs -o \'name=a\\\\,ca' '' \
    'demofs -o \'name=a\\\\\\\\,ca' (with 'name=a\\\\,' $cache) \
    'demofs --se' '' \
    'demofs -o secret' ''

set -l k 1
while test $k -lt (count $cases)
    set -l line $cases[$k]
    set -l want (string split '|' -- $cases[(math $k + 1)] | sort | string join '|')
    set -l got (entries $line)
    test "x$got" = "x$want"; or fail "'$line': expected [$want], got [$got]"
    set k (math $k + 2)
end

for f in pwned-1 pwned-2
    test -e $f; and fail "a description ran: $f exists"
end
test $failed = 0; and echo "fish: "(math (count $cases) / 2)" command lines completed as expected"
exit $failed
