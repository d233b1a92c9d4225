# Shared checks of the command-line contract tests, sourced by tests/cli/*.sh after they set $qenchem.
# qenchem runs inside a scratch folder, so a file it writes by default (a trace, say) lands there and is seen.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# run ARGS...: runs qenchem, keeping stdout, stderr and the exit code.
run() {
  (cd "$work" && "$qenchem" "$@" >"$work/out" 2>"$work/err")
  rc=$?
  last="qenchem $*"
}

# expect_ok ARGS...: exit 0, nothing on stderr.
expect_ok() {
  run "$@"
  [ "$rc" -eq 0 ] || fail "$last: exit $rc, stderr: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "$last: wrote to stderr: $(cat "$work/err")"
}

# expect_note ARGS...: exit 0 with exactly one line on stderr (a note such as where a parse stopped).
expect_note() {
  run "$@"
  [ "$rc" -eq 0 ] || fail "$last: exit $rc, stderr: $(cat "$work/err")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$last: stderr is not one line: $(cat "$work/err")"
}

# expect_error CODE ARGS...: exit CODE, stdout empty, exactly one line on stderr.
expect_error() {
  local code=$1
  shift
  run "$@"
  [ "$rc" -eq "$code" ] || fail "$last: exit $rc, expected $code"
  [ -s "$work/out" ] && fail "$last: wrote to stdout on error: $(head -c 300 "$work/out")"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$last: stderr is not one line: $(cat "$work/err")"
}

# check_json PYTHON_EXPR: stdout is one JSON document `d` for which the expression is true.
check_json() {
  python3 -c '
import json, sys
d = json.loads(open(sys.argv[1]).read())   # one document, nothing after it
sys.exit(0 if eval(sys.argv[2]) else 1)
' "$work/out" "$1" || fail "$last: JSON check failed: $1; output: $(head -c 600 "$work/out")"
}

# finish NAME: the script's verdict.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: all checks passed"
}
