// Placeholder until the terminal backend lands.
#include "core/core.h"
int main() { return 0; }
