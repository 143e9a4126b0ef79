// Headless game client entry point.
int main() { return 0; }
