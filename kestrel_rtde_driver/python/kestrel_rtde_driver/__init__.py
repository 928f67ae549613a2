"""Python helpers of the Kestrel driver for the tests, the demo and the benchmarks: the processes of a session
(session), the test case of the end-to-end tests (ros_test_case) and the dashboard client's services
(dashboard_services)."""
