#!/usr/bin/env bash
# completion_bash_tty.sh SCRIPT WORK - the bash script that the build wrote
# for completion_demo.c, in a real interactive bash under tmux: a partial
# command line is typed, TAB pressed, and the line that readline leaves
# is read off the screen. Each file name of a directory full of shell
# characters must then reach the program whole, typed plain, in single
# quotes and in double quotes, as the mount point, as a --root= value and
# as an -o item's value. Skipped (exit 77) without tmux.
set -uo pipefail
script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") work=$2
command -v tmux >/dev/null || { echo "tmux is not installed: skipped"; exit 77; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
# Each starts with its own letter, so that typing the letter leaves one
# candidate; x b and x(b share theirs.
names=('a b' 'b(c' "c'd" 'd"e' 'e$f' 'f\g' 'g*h' 'h[i' 'x b' 'x(b')
for n in "${names[@]}"; do mkdir -- "$n" || exit 1; done

session=vantok_completion_$$
socket=$work/.tmux
tmux() { command tmux -S "$socket" "$@"; }
trap 'tmux kill-server 2>/dev/null' EXIT
printf '%s\n' "PS1='PROMPT> '" "source '$script'" "cd '$work'" "bind 'set bell-style none'" \
    >"$work/.rc"
tmux new-session -d -s "$session" -x 250 -y 20 "env -i HOME='$work' TERM=xterm PATH='$PATH' bash --noprofile --rcfile '$work/.rc' -i"

# The line after the prompt on the screen's last prompt line.
screen_line() {
    tmux capture-pane -t "$session" -p | sed -n 's/^PROMPT> \{0,1\}//p' | tail -n 1
}
wait_for_prompt() {
    local k
    for ((k = 0; k < 50; k++)); do
        [[ $(tmux capture-pane -t "$session" -p) == *'PROMPT>'* ]] && return 0
        sleep 0.1
    done
    return 1
}
wait_for_prompt || { echo "FAIL: bash did not start"; exit 1; }

# Types `typed`, presses TAB, and prints the line readline then holds.
complete_line() {
    local typed=$1 before k now
    tmux send-keys -t "$session" C-u
    tmux send-keys -t "$session" -l "$typed"
    for ((k = 0; k < 30; k++)); do
        [[ $(screen_line) == "$typed" ]] && break
        sleep 0.05
    done
    tmux send-keys -t "$session" Tab
    before=$typed
    for ((k = 0; k < 40; k++)); do
        sleep 0.05
        now=$(screen_line)
        [[ $now != "$before" ]] && break
    done
    sleep 0.1 # a second change, such as a closing quote, comes at once
    screen_line
    tmux send-keys -t "$session" C-u
}

# What the program gets from a line, as bash splits and unquotes it.
words_of() {
    local line=$1
    eval "set -- ${line#demofs }" 2>/dev/null || return 1
    printf '%s\n' "$@"
}

# The program's escaping of an item's value.
escaped() {
    local v=${1//\\/\\\\}
    printf '%s' "${v//,/\\,}"
}

cases=0
for n in "${names[@]:0:8}"; do
    first=${n:0:1}
    for quote in '' "'" '"'; do
        for place in mount root item; do
            case $place in
            mount) typed="demofs $quote$first" want=$n/ ;;
            root) typed="demofs --root=$quote$first" want=--root=$n/ ;;
            item) typed="demofs -o ${quote}root=$first" want=root=$(escaped "$n")/ ;;
            esac
            ((cases++))
            got=$(complete_line "$typed")
            if [[ $place == item ]]; then
                args=$(words_of "$got") && args=${args#-o$'\n'}
            else
                args=$(words_of "$got")
            fi
            [[ $args == "$want" ]] || fail "[$typed] TAB gave [$got], which the program gets as [$args], not [$want]"
        done
    done
done

# Two candidates whose common start is a quoted character: the line is
# left as it was, never cut inside the quoting.
for typed in 'demofs x' 'demofs --root=x' "demofs 'x" 'demofs -o root=x'; do
    ((cases++))
    got=$(complete_line "$typed")
    [[ $got == "$typed" ]] || fail "[$typed] TAB gave [$got], not the line as it was"
done

[ "$failed" -eq 0 ] && echo "bash under a terminal: $cases lines completed as expected"
exit "$failed"
