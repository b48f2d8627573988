// Empty.cpp - keeps the test-support library non-empty while it has no writers yet.
