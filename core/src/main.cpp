#include "lib/run.h"

int main() { velmorant::run(); }
