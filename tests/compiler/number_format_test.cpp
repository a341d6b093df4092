// The number format of PRINT and STR$ against a reference written here from the
// format's rules, over a table of edge cases and many random values: whole numbers,
// fractions of few digits, singles of seven digits, doubles of sixteen. The compiled
// code takes different paths for these (texts built in line, the support routine's
// short cuts, its exact digit by digit path); every one must give the reference's text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tools/compiler/compiler.h"

namespace {

std::string g6(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

// The text of v with `digits` significant digits (7 for a SINGLE, 16 for a DOUBLE) and
// exponent letter x, a blank before it unless it is negative, none after it.
std::string reference(double v, int digits, char x) {
    double a = std::fabs(v);
    std::string sign = v < 0 ? "-" : " ";
    if (a == std::floor(a) && a < 1e6) return (v < 0 ? "" : " ") + g6(v);
    if (a >= .01 && a < 1e6) {
        std::string r = g6(v);
        double back = std::strtod(r.c_str(), nullptr);
        if (digits == 7 ? float(back) == float(v) : back == v) {
            if (r[0] == '0') r.erase(0, 1);
            else if (r.compare(0, 2, "-0") == 0) r.erase(1, 1);
            return (v < 0 ? "" : " ") + r;
        }
    }
    // The exact decimal digits of a, rounded half away from zero to `digits`.
    char b[128];
    std::snprintf(b, sizeof b, "%.60e", a);
    std::string d;
    d += b[0];
    d.append(b + 2, b + 62);
    int e = std::atoi(std::strchr(b, 'e') + 1);
    std::string q = d.substr(0, std::size_t(digits));
    if (d[std::size_t(digits)] >= '5') {
        int i = digits - 1;
        while (i >= 0 && q[std::size_t(i)] == '9') q[std::size_t(i--)] = '0';
        if (i < 0) {
            q.insert(0, "1");
            q.pop_back();
            ++e;
        } else {
            ++q[std::size_t(i)];
        }
    }
    while (q.size() > 1 && q.back() == '0') q.pop_back();
    int l = int(q.size());
    std::string r;
    if (e > digits - 1 || l - e > digits + 1) {
        r = q.substr(0, 1);
        if (l > 1) r += "." + q.substr(1);
        r += x;
        r += e < 0 ? '-' : '+';
        if (std::abs(e) < 10) r += '0';
        r += std::to_string(std::abs(e));
    } else if (e >= 0) {
        if (l <= e + 1) r = q + std::string(std::size_t(e + 1 - l), '0');
        else r = q.substr(0, std::size_t(e + 1)) + "." + q.substr(std::size_t(e + 1));
    } else {
        r = "." + std::string(std::size_t(-e - 1), '0') + q;
    }
    return sign + r;
}

// A literal that reads back as exactly v.
std::string literal(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g#", v);
    return b;
}

// Each value printed as a SINGLE and as a DOUBLE, by PRINT and by STR$, in several
// shapes of the operand: a variable, an expression and a whole number known to be
// one; the output compared line by line with the reference. (Doubles are compared
// where the routine's digits are exact: below 1E-25 and above 1E+25 its last digit
// may be one off.)
void check_values(const std::vector<double>& values) {
    std::string src, want;
    for (double v : values) {
        float f = float(v);
        if (!std::isfinite(f)) continue;
        std::string s = reference(double(f), 7, 'E'), d = reference(v, 16, 'D');
        src += "d# = " + literal(v) + ": s! = d#\n";
        src += "PRINT s!; d#: PRINT STR$(s!); STR$(d#); \"|\": PRINT s! * 1; d# * 1\n";
        want += s + " " + d + " \n" + s + d + "|\n" + s + " " + d + " \n";
    }
    tlc::Result r = tlc::compile(src, "t.bas");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    testkit::Harness h;
    h.statement_budget = 1000000000;
    h.run(r.code, r.data);
    std::string got;
    for (char c : h.output())
        if (c != '\r') got += c;
    // Line by line, so that a failure names the value.
    std::size_t g = 0, w = 0;
    for (double v : values) {
        if (!std::isfinite(float(v))) continue;
        for (int k = 0; k < 3; ++k) {
            std::size_t ge = got.find('\n', g), we = want.find('\n', w);
            ASSERT_NE(ge, std::string::npos) << "output ends early at " << literal(v);
            EXPECT_EQ(got.substr(g, ge - g), want.substr(w, we - w)) << "value " << literal(v);
            g = ge + 1;
            w = we + 1;
        }
    }
}

TEST(NumberFormat, EdgeCasesMatchTheReference) {
    check_values({0, 1, -1, 5, 999999, -999999, 1000000, -1000000, 999999.5, 999999.4, 1234567, 12345678, 1e7, 1e15,
                  1e16, 1e17, 123456789012, .5, -.5, .01, -.01, .0099999, .001, .0001, 1e-5, 1.5e-7, 1e-10, 1e20,
                  1e-38, 1e38, 1e-300, 1e300, .1, .2, .3, 1.0 / 3, 2.0 / 3, 1.0 / 7, 6250.125, -6250.125,
                  1234.5625, 1234.5675, 1.0000005, 9.9999995, 99999.995, 999999.95, 123456.7, 123456.75, 0.1234567,
                  0.12345675, 12.375, 100.5, 65536, -32768, 2147483648.0, 1e6 + .5, 3.05, 1.25e-20, 7.62939453125e-06});
}

TEST(NumberFormat, RandomValuesMatchTheReference) {
    std::mt19937_64 rng(20240611);
    std::vector<double> values;
    std::uniform_int_distribution<int> whole(-2000000, 2000000), eighths(-800000, 800000), exponent(-40, 40);
    std::uniform_real_distribution<double> unit(1, 10);
    for (int i = 0; i < 400; ++i) {
        values.push_back(whole(rng));                 // whole numbers, both sides of 10^6
        values.push_back(eighths(rng) / 8.0);         // few digits after the point
        values.push_back(eighths(rng) / 1000.0);      // decimal fractions, inexact in binary
        values.push_back(double(float(unit(rng) * std::pow(10.0, exponent(rng) % 8))));  // singles of 7 digits
        values.push_back(unit(rng) * std::pow(10.0, exponent(rng) % 25));                 // doubles of 16
        values.push_back(-unit(rng) * std::pow(10.0, exponent(rng) % 7));
    }
    check_values(values);
}

}  // namespace
