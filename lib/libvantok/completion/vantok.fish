# fish completion for @PROG@, written by vantok_opt_completion from the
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
