// A scratch directory per test and the real file system, for the file tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "console/file_system.h"
#include "tests/support/harness.h"

namespace filetest {

using bc::Bytes;
using bc::Num;
using bc::Ref;
using bc::Str;

inline std::string scratch_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::string dir = testkit::temp_dir() + "/" + name;
    mkdir(dir.c_str(), 0755);
    return dir;
}

using testkit::read_file;
using testkit::write_file;

inline bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A call of a numeric function of group 0 with the given arguments.
inline Num fn(std::uint8_t code, std::initializer_list<Bytes> args = {}) { return Num::call(0, code, args); }

}  // namespace filetest
