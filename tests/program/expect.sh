# What the command-line tests share (sourced): failures counted by fail, and
# expect STATUS TEXT COMMAND...: the command exits with STATUS and its joined
# output holds TEXT.
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
expect() {
    local status=$1 text=$2
    shift 2
    local out
    out=$("$@" 2>&1)
    local got=$?
    [ "$got" -eq "$status" ] || fail "$* exited $got, not $status: $out"
    case $out in *"$text"*) ;; *) fail "$* did not say '$text': $out" ;; esac
}
