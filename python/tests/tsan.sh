#!/bin/bash
# The Python package's thread tests under ThreadSanitizer: the module is built with the sanitizer (the tsan
# preset), and Debian's interpreter, which is not, gets the sanitizer's runtime loaded first.
#   tsan.sh LIBTSAN PYTHON
# A race in the package's or the library's code ends the run with the sanitizer's report (halt_on_error).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}:suppressions=$here/tsan.supp"
LD_PRELOAD="$1" exec "$2" -m pytest -q -s -p no:cacheprovider "$here/test_threads.py"
