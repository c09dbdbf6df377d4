/*
 * Hands the process to velmorant::run; the exit status is 0 once it returns.
 */
#include "app/run.h"

int main() { velmorant::run(); }
