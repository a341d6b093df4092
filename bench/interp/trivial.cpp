// The start-up reference: a program that does nothing, linked with the runtime's
// libraries (Allegro, libmpg123, libjpeg, the C++ library) so the dynamic loader does the same work.
#include <cstdio>

#include <allegro.h>
#include <jpeglib.h>
#include <mpg123.h>

#include <exception>

// Taking the addresses keeps every library (and the C++ library) a real dependency.
void* volatile keep[] = {reinterpret_cast<void*>(&std::terminate), reinterpret_cast<void*>(&install_allegro), reinterpret_cast<void*>(&mpg123_init),
                         reinterpret_cast<void*>(&jpeg_std_error)};

int main() { return 0; }
