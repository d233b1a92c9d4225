# Shared checks of the command-line tests (exit codes, stderr lines, JSON output), sourced by tests/cli/*.sh after they set $qenchem.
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

# check_json PYTHON_EXPR: stdout is one JSON document `d` for which the expression is true. The checks are
# gathered and run together by `finish`, in one Python process: starting Python per check cost most of the
# scripts' time.
checks=0
mkdir -p "$work/checks"
check_json() {
  checks=$((checks + 1))
  cp "$work/out" "$work/checks/$checks.json"
  printf '%s' "$1" >"$work/checks/$checks.expr"
  printf '%s' "$last" >"$work/checks/$checks.cmd"
}

# Runs the gathered JSON checks; prints one FAIL line per failed check and exits with the number failed.
run_json_checks() {
  [ "$checks" -eq 0 ] && return 0
  local python=python3
  [ -x /usr/bin/python3 ] && python=/usr/bin/python3
  "$python" - "$work/checks" "$checks" <<'PY'
import json, sys
folder, count = sys.argv[1], int(sys.argv[2])
failed = 0
for n in range(1, count + 1):
    base = f"{folder}/{n}"
    text = open(base + ".json", encoding="utf-8", errors="surrogateescape").read()
    expr = open(base + ".expr").read()
    cmd = open(base + ".cmd", errors="replace").read()
    try:
        d = json.loads(text)  # one document, nothing after it
        ok = bool(eval(expr))
    except Exception as e:
        ok = False
        expr += f" ({type(e).__name__}: {e})"
    if not ok:
        failed += 1
        print(f"FAIL: {cmd}: JSON check failed: {expr}; output: {text[:600]}", file=sys.stderr)
sys.exit(min(failed, 100))
PY
}

# finish NAME: the script's verdict.
finish() {
  run_json_checks
  failures=$((failures + $?))
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: all checks passed"
}
