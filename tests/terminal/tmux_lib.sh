# Shared by the scripts that drive the program in tmux (sourced; $sock names
# the private server): the server, polling and reading the pane.
T() { tmux -L "$sock" -f /dev/null "$@"; }

# Polls until the command succeeds (30 s at most: a loaded host is slow, not wrong).
wait_for() {
  local i
  for ((i = 0; i < 600; i++)); do
    if "$@"; then return 0; fi
    sleep 0.05
  done
  return 1
}
screen_has() { T capture-pane -p -t main | grep -qF -- "$1"; }
screen_lacks() { ! screen_has "$1"; }
