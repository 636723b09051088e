// Writes the event line's JSON Schema, as the field table makes it, to standard output.
#include "ProbeCore/EventLineSchema.hpp"

#include <iostream>

int main() {
    std::cout << probe::eventLineSchema();
}
