# The whole set-up is these two commands; both install what they need first.
.PHONY: demo test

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
