#!/usr/bin/env bash
# Starts a built or installed program in an 80x25 tmux pane on an empty home folder, answers
# the fresh-start questions, waits for the main menu and quits from it:
#   start_to_main_menu.sh PROGRAM
# Exit code 0 when the main menu appeared and the program ended with 0.
set -euo pipefail
program=$1
work=$(mktemp -d)
server="tarnik-start-$$"
tmux_() { tmux -L "$server" -f /dev/null "$@"; }
trap 'tmux_ kill-server >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -m 0700 "$work/home"

tmux_ new-session -d -x 80 -y 25 \
  "env TARNIK_HOME='$work/home' LANG=C.UTF-8 LC_ALL=C.UTF-8 '$program'; echo EXIT=\$? > '$work/rc'; sleep 60"

# Waits up to 30 s for a text on the pane.
wait_for() {
  for _ in $(seq 300); do
    if tmux_ capture-pane -p 2>/dev/null | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  echo "not on the screen: $1" >&2
  tmux_ capture-pane -p >&2 || true
  return 1
}

wait_for "がありません！ 新規作成しますか？ y/n"
tmux_ send-keys y
wait_for "TARNIK.DBSがオープンできません！ 新規作成しますか？"
tmux_ send-keys y
wait_for "A･ データの入力"
tmux_ send-keys Escape
wait_for "終了しますか？  y/n"
tmux_ send-keys y
for _ in $(seq 300); do [ -s "$work/rc" ] && break; sleep 0.1; done
rc=$(cat "$work/rc" 2>/dev/null || echo "EXIT=none")
[ "$rc" = "EXIT=0" ] || { echo "the program ended with $rc" >&2; exit 1; }
[ -f "$work/home/TARNIK.DBS" ] || { echo "no log was created in the home folder" >&2; exit 1; }
echo "main menu reached and left: $program"
