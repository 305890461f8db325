/* A game that ends at once: stands in for the game in the benchmarks, so
 * that what is measured is the door's own work. */
int main(void) { return 0; }
