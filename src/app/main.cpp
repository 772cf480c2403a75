#include "app/run.h"

// The process entry: everything happens in run().
int binary_main() {
  orvane::run();
  return 0;
}

int main() { return binary_main(); }
