// A program that does nothing and ends with exit code 0: a game file for the
// tests that must not be the stand-in (it records nothing).
int main() { return 0; }
