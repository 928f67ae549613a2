# The two commands of the README, and a few helpers.
.PHONY: demo test build bench fuzz faults sanitize leaks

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

# Every test under AddressSanitizer and UndefinedBehaviorSanitizer, the end-to-end tests under ThreadSanitizer,
# each in a build of its own (not part of make test); see scripts/sanitize.
sanitize:
	@scripts/sanitize asan tsan

# A 60-second session of the node under LeakSanitizer; see scripts/sanitize.
leaks:
	@scripts/sanitize leaks
