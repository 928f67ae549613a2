# The two commands of the README, and a few helpers.
.PHONY: demo test build bench fuzz faults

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

# Every fuzz target, FUZZ_SECONDS (default 60) each; see scripts/fuzz.
fuzz:
	@scripts/fuzz

# The fault tests at their full counts, with their figures; see scripts/faults.
faults:
	@scripts/faults
