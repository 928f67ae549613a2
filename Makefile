# The two commands of the README, and a few helpers.
.PHONY: demo test build bench

# Runs the node against the simulated robot through a short scripted session.
demo:
	@scripts/demo

# Builds and runs every test; ends with "N passed, N failed".
test:
	@scripts/test

build:
	@scripts/setup

# Benchmarks (not part of the tests).
bench:
	@scripts/bench
