#!/usr/bin/env bash
# Makes the README's picture of the entry screen from a real run: the program is started
# in a private tmux server in a scratch contest directory, a new contest is set up through
# the form, a few contacts are typed, and the screen tmux shows is rendered to a PNG by
# tools/render_screen.py.
#
#   tools/screenshot.sh [VARNO [OUTPUT]]     (default build/varno, docs/screenshot.png)
#
# Needs tmux and Python 3 with PIL and the DejaVu Sans Mono font (Debian: tmux,
# python3-pil, fonts-dejavu-core); only for this picture, not for the tests.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
varno="$(realpath "${1:-$here/../build/varno}")"
output="$(realpath -m "${2:-$here/../docs/screenshot.png}")"
python="${PYTHON:-/usr/bin/python3}"

work="$(mktemp -d)"
socket="varno-screenshot-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp "$here/../data/VARNOC.DAT" "$work/"
printf 'set -g status off\nset -g default-terminal tmux-256color\nset -g extended-keys on\n' > "$work/tmux.conf"

t() { LC_ALL=C.UTF-8 tmux -L "$socket" "$@"; }
wait_for() {  # the screen shows $1
    for _ in $(seq 500); do
        t capture-pane -p | grep -qF -- "$1" && return 0
        sleep 0.02
    done
    echo "screenshot: the screen never showed '$1'" >&2
    t capture-pane -p >&2
    exit 1
}
wait_gone() {  # the screen no longer shows $1
    for _ in $(seq 500); do
        t capture-pane -p | grep -qF -- "$1" || return 0
        sleep 0.02
    done
    echo "screenshot: the screen kept showing '$1'" >&2
    exit 1
}
type_line() { t send-keys -l "$1"; t send-keys Enter; }

t -f "$work/tmux.conf" new-session -d -s shot -x 80 -y 25 \
    "cd '$work' && env LC_ALL=C.UTF-8 TERM=tmux-256color '$varno' --tone none OKOM26"
wait_for "DISTRICT ABBREV.:"
for field in OK1XYZ PRA "JAN NOVAK" "NADRAZNI 1" "CHATA 2"; do type_line "$field"; done
wait_for " C L A S S "
t send-keys Enter
wait_for " CW PORT "
t send-keys Enter
wait_for "to accept above"
t send-keys C-j
wait_for " P O M O C "
t send-keys Escape
wait_for " GMT OK? "
t send-keys Escape
wait_gone " GMT OK? "  # a key typed within Esc's wait would make it Alt with that key
number=2
for contact in "OK1ABC 001" "DL1ABC 012" "W1AW 027" "OM3RKA 004" "G3ABC 019" "JA1XYZ 008" \
               "OK2PAD 015" "SP9ABC 033"; do
    set -- $contact
    t send-keys -l "$1"; t send-keys Enter Enter Enter; type_line "$2"
    wait_for "$(printf ' %03d ' "$number")"
    number=$((number + 1))
done
t send-keys -l "S57"
wait_for "S57"
sleep 1
mkdir -p "$(dirname "$output")"
t capture-pane -p -e -N -t shot > "$work/screen.ans"
cp "$work/screen.ans" "${SCREEN_COPY:-/dev/null}"
"$python" "$here/render_screen.py" "$work/screen.ans" "$output"
# The orderly end, so that nothing writes into the scratch directory while it goes.
t send-keys M-x
wait_for "Are you sure ?"
t send-keys y
for _ in $(seq 500); do t has-session -t shot 2>/dev/null || break; sleep 0.02; done
echo "screenshot: $output"
