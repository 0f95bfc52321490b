#include "app/run.hpp"

int main() { orvela::run(); }
