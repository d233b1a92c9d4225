# The whole set-up is these two commands; both install what they need first.
.PHONY: demo test

# The compile cache (used when ccache is installed) keys on paths relative to this checkout and not on the
# build folder, so a fresh clone anywhere reuses what an earlier build compiled (debug information then names
# the folder of that build); the precompiled headers are cacheable with this sloppiness.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
export CCACHE_SLOPPINESS := pch_defines,time_macros

demo:
	@scripts/bootstrap.sh
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target qenchem qen_python
	@scripts/demo.sh build/release/apps/qenchem

test:
	@scripts/bootstrap.sh
	@cmake --workflow --preset debug
	@cmake --workflow --preset asan
	@cmake --workflow --preset tsan
