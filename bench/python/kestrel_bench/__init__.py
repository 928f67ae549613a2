"""The end-to-end benchmarks of the Kestrel driver against the simulated robot, and their report."""
