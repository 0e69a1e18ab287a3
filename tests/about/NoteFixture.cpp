// A program that does nothing; the tests read the version record linked into it (or
// check that a build without the record has none).
int main() { return 0; }
