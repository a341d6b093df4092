// The start-up goal's reference: a program that does nothing, linked with the C++
// library only.
#include <exception>

void* volatile keep = reinterpret_cast<void*>(&std::terminate);

int main() { return 0; }
