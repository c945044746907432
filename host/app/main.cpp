#include "app/start.h"

int main() { return quarrow::run_app(); }
