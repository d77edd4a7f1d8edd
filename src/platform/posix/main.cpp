// Placeholder entry point until run control lands.
int main() { return 1; }
