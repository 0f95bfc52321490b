/*
 * Hands control to run; if it returns, main ends with status 0.
 */
#include "startup/run.hpp"

int main() { orvela::run(); }
